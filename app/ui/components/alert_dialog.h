// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/settings/button_dialog.h"

#include <QIcon>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// An alert: an optional icon, a title, content of a fixed width, and a row of actions at
// the bottom right. Each action closes the dialog with its own answer; Escape (and a
// click outside, where the caller allows it) closes it with none.
class AlertDialog : public ButtonDialog {
    Q_OBJECT

public:
    enum class Emphasis { text, filled };

    AlertDialog(const QString& title, int contentWidth, QWidget* parent = nullptr);

    void setIcon(const QIcon& icon);
    // A paragraph in the body style (or the small muted style).
    QLabel* addText(const QString& text, bool smallAndMuted = false);
    void addContent(QWidget* widget);
    QPushButton* addAction(const QString& label, int answer, Emphasis emphasis = Emphasis::text);

    std::optional<int> answer() const { return m_answer; }
    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_content = nullptr;
    QHBoxLayout* m_actions = nullptr;
    int m_contentWidth;
    std::optional<int> m_answer;
};
