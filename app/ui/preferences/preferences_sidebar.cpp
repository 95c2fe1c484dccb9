// SPDX-License-Identifier: MIT
#include "app/ui/preferences/preferences_sidebar.h"

#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Ends are drawn with a radius of half the height, so a 40-pixel item gets 20-pixel round ends.
constexpr int kItemHeight = 40;
constexpr int kIconSize = 18;
constexpr int kSlideMs = 200;

} // namespace

SidebarItem::SidebarItem(const QIcon& icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
{
    setIcon(icon);
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    // Exclusive among buttons with the same parent, so the items must stay direct children of the
    // sidebar: checking one then unchecks the previous one without further code.
    setAutoExclusive(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The height is held to sizeHint(); the width there is only a preference, and the layout
    // stretches the item past it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SidebarItem::sizeHint() const
{
    return QSize(180, kItemHeight);
}

void SidebarItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool chosen = isChecked();
    // The chosen item's highlight is the sidebar's; the item adds hover and focus only.
    if (!chosen && underMouse()) {
        QColor hover = pal.color(QPalette::WindowText);
        hover.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0,
                                height() / 2.0);
    }
    if (hasFocus()) {
        // A 2-pixel pen is centred on its outline, so the rectangle moves in by 1 pixel on each
        // side, and the radius shrinks by 1 to match, to keep the ring from being cut off at the
        // item's edge.
        painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1,
                                height() / 2.0 - 1);
    }
    const QRect iconRect(16, (height() - kIconSize) / 2, kIconSize, kIconSize);
    icon().paint(&painter, iconRect);
    QFont font = this->font();
    font.setWeight(chosen ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(chosen ? CurrentTheme::get().scheme.onSecondaryContainer
                          : pal.color(QPalette::WindowText));
    // QRect::right() is the last pixel inside, here 16 + 18 - 1 = 33, so the text starts at 45. In
    // an item 196 wide it gets 196 - 33 - 24 = 139 pixels and ends at 184, 12 short of the edge.
    const QRect textRect(iconRect.right() + 12, 0, width() - iconRect.right() - 24, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
}

PreferencesSidebar::PreferencesSidebar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"settingsSidebar"_s);
    setProperty("themeRole", u"settingsSidebar"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 20, 12, 12);
    layout->setSpacing(2);
    auto* title = new QLabel(u"Settings"_s);
    title->setProperty("textStyle", u"titleMedium"_s);
    title->setContentsMargins(12, 0, 0, 12);
    layout->addWidget(title);
    // Takes up the spare height so the items stay packed under the title; addItem() relies on it
    // being the last entry in the layout.
    layout->addStretch();
    m_slide.setDuration(kSlideMs);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_highlight = value.toRectF();
        update();
    });
}

void PreferencesSidebar::addItem(const QIcon& icon, const QString& label)
{
    auto* item = new SidebarItem(icon, label, this);
    // The position is captured by value below, which holds because items are only ever appended,
    // never removed or reordered. The dialog uses the same numbers for its pages, so items must be
    // added in page order.
    const int index = int(m_items.size());
    m_items.append(item);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Before the closing stretch.
    layout->insertWidget(layout->count() - 1, item);
    item->installEventFilter(this);
    connect(item, &QAbstractButton::clicked, this, [this, index] {
        setCurrentIndex(index);
        emit itemChosen(index);
    });
}

QRectF PreferencesSidebar::highlightFor(int index) const
{
    // Out of range, including the -1 held before any choice, gives null and so an empty rectangle,
    // for which paintEvent() draws no highlight. The geometry is already in the sidebar's
    // coordinates, since the items are its children.
    const SidebarItem* item = m_items.value(index);
    return item ? QRectF(item->geometry()) : QRectF();
}

void PreferencesSidebar::setCurrentIndex(int index, bool animate)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.at(index)->setChecked(true);
    const bool moving = m_current != index;
    m_current = index;
    const QRectF target = highlightFor(index);
    m_slide.stop();
    if (animate && moving && !m_highlight.isEmpty() && isVisible()) {
        m_slide.setStartValue(m_highlight);
        m_slide.setEndValue(target);
        m_slide.start();
    } else {
        m_highlight = target;
        update();
    }
    for (SidebarItem* item : std::as_const(m_items))
        item->update();
}

void PreferencesSidebar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Once stopped, the slide no longer makes eventFilter() skip the items' move and resize
    // events, so the highlight can follow if the layout shifts them after this.
    m_slide.stop();
    m_highlight = highlightFor(m_current);
}

bool PreferencesSidebar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // The cast relies on addItem() being the only place that installs this filter, always on
        // an item.
        const int at = int(m_items.indexOf(static_cast<SidebarItem*>(watched)));
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int next = key == Qt::Key_Down ? at + 1 : key == Qt::Key_Up ? at - 1 : at;
        // Up on the first item gives -1 and Down on the last gives the item count; both fall
        // through to the default handling, as do other keys. Otherwise only the focus moves and
        // the chosen page stays, and returning true keeps the key from the button's own handler.
        if (next != at && next >= 0 && next < m_items.size()) {
            m_items.at(next)->setFocus(Qt::TabFocusReason);
            return true;
        }
    } else if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Move ||
               event->type() == QEvent::Resize) {
        // While a slide runs, its own steps set the rectangle; overwriting it here would make the
        // highlight jump.
        if (m_slide.state() != QAbstractAnimation::Running) {
            m_highlight = highlightFor(m_current);
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PreferencesSidebar::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The sidebar paints before its children, so the highlight lies beneath the chosen item's icon
    // and text.
    if (m_highlight.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CurrentTheme::get().scheme.secondaryContainer);
    painter.drawRoundedRect(m_highlight, m_highlight.height() / 2, m_highlight.height() / 2);
}
