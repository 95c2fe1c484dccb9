// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/transform_engine/reference_file.h"

#include <QFrame>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class ElidedLabel;
class QLabel;
class QPushButton;
class QToolButton;

// Shows the desktop's file dialog for a reference file, filtered to Markdown and text
// files (all files one choice away). Through the XDG file-chooser portal where one runs.
// Completes with the chosen absolute path, or none when the dialog was cancelled.
QFuture<std::optional<QString>> pickReferenceFile(QWidget* parent);
using ReferenceFilePicker = std::function<QFuture<std::optional<QString>>(QWidget* parent)>;

// The linked file inside the custom-transform editor: an icon, the file's name, a detail
// line with its folder and size or what is wrong with it, "Change…" and a remove button.
class LinkedFileRow : public QFrame {
    Q_OBJECT

public:
    LinkedFileRow(QString path, std::optional<ReferenceFileStatus> status,
                  std::function<void()> onChange, std::function<void()> onRemove,
                  QWidget* parent = nullptr);

    QLabel* nameLabel() const { return m_name; }
    ElidedLabel* detail() const { return m_detail; }
    bool reportsProblem() const { return m_problem; }
    QPushButton* changeButton() const { return m_change; }
    QToolButton* removeButton() const { return m_remove; }

private:
    QLabel* m_name = nullptr;
    ElidedLabel* m_detail = nullptr;
    QPushButton* m_change = nullptr;
    QToolButton* m_remove = nullptr;
    bool m_problem = false;
};

// The small chip of a custom transform that links a file: a paper clip and the file's
// name with its size, or what is wrong with it in the error colour. Checks the file when
// made, whenever it is given another path and on every showing: the file may have gone
// while Settings was closed, and the page is kept between openings.
class ReferenceFileChip : public QWidget {
    Q_OBJECT

public:
    explicit ReferenceFileChip(const QString& path, QWidget* parent = nullptr);

    void setPath(const QString& path);
    const QString& path() const { return m_path; }
    QString text() const;
    bool reportsProblem() const { return m_problem; }

signals:
    // The check of the current path returned.
    void checked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void check();
    void render();

    QString m_path;
    std::optional<ReferenceFileStatus> m_status;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    bool m_problem = false;
    int m_generation = 0;
};
