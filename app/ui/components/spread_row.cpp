// SPDX-License-Identifier: MIT
#include "app/ui/components/spread_row.h"

#include <QBoxLayout>
#include <QEvent>

namespace {

// Keeps two widgets apart with a stretch between them, and turns the box layout from a row into a
// column when they do not fit. The choice is made again on each resize and each layout request,
// from the size hints and the current width.
constexpr int kSpacing = 8;

} // namespace

SpreadRow::SpreadRow(QWidget* start, QWidget* end, QWidget* parent)
    : QWidget(parent)
    , m_start(start)
    , m_end(end)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kSpacing);
    m_layout->addWidget(start, 0, Qt::AlignLeft);
    m_layout->addStretch(1);
    m_layout->addWidget(end, 0, Qt::AlignLeft);
}

bool SpreadRow::isStacked() const
{
    return m_layout->direction() == QBoxLayout::TopToBottom;
}

void SpreadRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

bool SpreadRow::event(QEvent* event)
{
    // A child's text changed its width: it may no longer fit beside the other.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

void SpreadRow::arrange()
{
    // A hidden widget needs no room. Hints of 200 and 150 need 358 pixels with the spacing, so a
    // width of 357 stacks them.
    const int start = m_start->isVisible() ? m_start->sizeHint().width() : 0;
    const int end = m_end->isVisible() ? m_end->sizeHint().width() : 0;
    const bool fits = start + kSpacing + end <= width();
    const QBoxLayout::Direction direction =
        fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
}
