// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QToolButton;

// A row of two or more connected, mutually exclusive segments (Material's segmented
// button): each with a label and an optional icon, no check mark on the chosen one. Arrow
// keys move between segments; Space or Enter chooses.
class SegmentedButton : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QString label;
        QIcon icon;
    };

    explicit SegmentedButton(const QList<Segment>& segments, QWidget* parent = nullptr);

    int selectedIndex() const;
    // Shows that segment as chosen without announcing it (rebuilding from the settings).
    void setSelectedIndex(int index);
    QToolButton* segment(int index) const;
    int count() const;

signals:
    // The user chose a segment.
    void selected(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QButtonGroup* m_group = nullptr;
    QList<QToolButton*> m_segments;
};
