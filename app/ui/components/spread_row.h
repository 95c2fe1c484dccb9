// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QBoxLayout;

// Two widgets spread to the two ends of a line, or stacked on two lines when the line is
// too narrow for both.
class SpreadRow : public QWidget {
    Q_OBJECT

public:
    SpreadRow(QWidget* start, QWidget* end, QWidget* parent = nullptr);

    bool isStacked() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void arrange();

    QWidget* m_start;
    QWidget* m_end;
    QBoxLayout* m_layout;
};
