// SPDX-License-Identifier: MIT
#include "app/ui/palette/chain_trail_view.h"

#include "app/ui/components/icon_view.h"
#include "app/ui/components/view_style.h"
#include "app/ui/palette/step_chip_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

// Mirrors a PaletteChainTrail as a row of chips joined by chevrons, and keeps the newest step in
// view. setTrail() compares the new trail with the stored one, adds or removes widgets at the
// row's end, and then stores it for the click handlers. m_followEnd links the scrolling paths:
// while it is set, range changes and showing the widget animate to the end, and a wheel turn
// clears it. Clicks go back to the stored trail, so they act on the latest one given.
ChainTrailView::ChainTrailView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"chainTrail"_s);
    setAttribute(Qt::WA_StyledBackground);
    setProperty("themeRole", u"chainTrail"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 10, 4);
    layout->setSpacing(6);

    m_back = ViewStyle::iconButton(IconName::link, PaletteChainTrail::backToSourceTooltip(),
                                   u"Back to source text"_s, IconRole::primary, 16);
    m_back->setObjectName(u"backToSource"_s);
    m_back->setFocusPolicy(Qt::NoFocus);
    connect(m_back, &QToolButton::clicked, this, [this] {
        // The button exists before the first setTrail(), when there is no trail to tap.
        if (m_trail)
            m_trail->tapBackToSource();
    });
    layout->addWidget(m_back);

    m_chipRow = new QWidget;
    m_chipRow->setObjectName(u"chainChips"_s);
    m_chipLayout = new QHBoxLayout(m_chipRow);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(2);
    // Stays the last item in the row, so chips gather on the left; setTrail() counts on it when it
    // works out where to insert.
    m_chipLayout->addStretch();
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"chainRow"_s);
    m_scroll->setWidget(m_chipRow);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scroll->setFixedHeight(26);
    m_scroll->setStyleSheet(
        u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    // The wheel event reaches the viewport first, so the filter sits there and not on the scroll
    // area.
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll, 1);

    m_hint = ViewStyle::label(QString(), u"bodySmall"_s, u"variant"_s);
    m_hint->setObjectName(u"chainHint"_s);
    layout->addWidget(m_hint);

    m_scrollToEnd.setTargetObject(m_scroll->horizontalScrollBar());
    m_scrollToEnd.setPropertyName("value");
    m_scrollToEnd.setDuration(PaletteChainTrail::kScrollToEndMs);
    m_scrollToEnd.setEasingCurve(QEasingCurve::OutCubic);
    // The row reaches its new width a few layout passes after the chips changed; the scroll
    // follows its end until then.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_followEnd)
            scrollToEnd();
    });
}

void ChainTrailView::setTrail(PaletteChainTrail trail)
{
    // The first trail counts as a move to the end. This has to be read before m_trail is replaced.
    const bool toEnd = !m_trail || trail.scrollsToEndAfter(*m_trail);
    const QList<StepChip> chips = trail.chips();
    // The chips the trail already shows keep their widgets, so their colours can fade.
    while (m_chips.size() > chips.size()) {
        StepChipButton* chip = m_chips.takeLast();
        const int at = m_chipLayout->indexOf(chip);
        // The chevron before a chip goes with it. Three chips lie as chip, chevron, chip, chevron,
        // chip, stretch, so the last chip is at 4 and its chevron at 3. The first chip is at 0 and
        // has none. An item taken from a layout belongs to the caller, so the widget and the item
        // are both deleted.
        if (at > 0) {
            if (QLayoutItem* chevron = m_chipLayout->takeAt(at - 1)) {
                delete chevron->widget();
                delete chevron;
            }
        }
        delete chip;
    }
    for (qsizetype i = 0; i < chips.size(); ++i) {
        if (i < m_chips.size()) {
            m_chips.at(i)->setChip(chips.at(i));
            continue;
        }
        // With one chip the row holds two items and end is 1: the chevron goes in at 1, the new
        // chip at 2, and the stretch moves to 3.
        const int end = m_chipLayout->count() - 1; // before the stretch
        int at = end;
        if (i > 0) {
            auto* chevron = new IconView(IconName::chevronRight, IconRole::onSurfaceVariant, 14);
            chevron->setObjectName(u"chainChevron"_s);
            m_chipLayout->insertWidget(at++, chevron);
        }
        auto* chip = new StepChipButton(chips.at(i));
        // The captured index stays right because chips are added and removed at the end of the
        // row, so a chip keeps its position for life.
        connect(chip, &QAbstractButton::clicked, this, [this, i] {
            if (m_trail)
                m_trail->tapChip(i);
        });
        m_chipLayout->insertWidget(at, chip);
        m_chips.append(chip);
    }
    m_hint->setText(trail.hintText());
    m_hint->setVisible(trail.showHints());
    // A render that leaves the steps as they were (the query or the preview changed) keeps
    // following the end: the row may still be growing from the last step added.
    const bool sameSteps =
        m_trail && trail.stepNames() == m_trail->stepNames() && trail.cursor() == m_trail->cursor();
    m_trail = std::move(trail);
    if (!sameSteps)
        m_followEnd = toEnd;
    // Waits for the event loop, so the layout can take in the new chips before the bar's maximum
    // is read.
    if (toEnd)
        QTimer::singleShot(0, this, &ChainTrailView::scrollToEnd);
}

void ChainTrailView::scrollToEnd()
{
    // A hidden row is left alone; showEvent() catches up if the end is still being followed.
    if (!isVisible())
        return;
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    // Already on the way to this end. Starting again on each range change would restart the easing
    // and make the scroll stutter.
    if (m_scrollToEnd.state() == QAbstractAnimation::Running &&
        m_scrollToEnd.endValue().toInt() == bar->maximum())
        return;
    m_scrollToEnd.stop();
    m_scrollToEnd.setStartValue(bar->value());
    m_scrollToEnd.setEndValue(bar->maximum());
    m_scrollToEnd.start();
}

void ChainTrailView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Steps added while the trail was hidden still end on the newest one once it shows.
    if (m_followEnd)
        QTimer::singleShot(0, this, &ChainTrailView::scrollToEnd);
}

bool ChainTrailView::eventFilter(QObject* watched, QEvent* event)
{
    // A plain wheel scrolls the row sideways: it has no other direction.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        // The user has taken over: following stops until the steps change, and a running animation
        // would otherwise overwrite the new position.
        m_followEnd = false;
        m_scrollToEnd.stop();
        // Half the angle delta in pixels, with the sideways part preferred when there is one. A
        // common notch of 120 moves the row 60 to the left, and -120 moves it 60 to the right; the
        // bar limits the value to its range.
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
