// SPDX-License-Identifier: MIT
#include "app/ui/screens/tier_selector_button.h"

#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"
#include "halvark_theme/theme_icons.h"
#include "halvark_theme/theme_palette.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int kHeight = 32;
constexpr int kPadding = 10;
constexpr int kIcon = 18;
constexpr int kGap = 6;
constexpr double kRadius = 8;

} // namespace

TierSelectorButton::TierSelectorButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(u"tierSelector"_s);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// Triggers a repaint only on a real change, so it can be called freely with the current value.
void TierSelectorButton::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    update();
}

// Used for both measuring and drawing, so the width from sizeHint() fits the painted label.
QFont TierSelectorButton::labelFont() const
{
    const AppTheme& theme = CurrentTheme::get();
    return theme.typeScale.labelLarge.font(theme.fontFamily);
}

QSize TierSelectorButton::sizeHint() const
{
    // Follows the layout of paintEvent(): a label 50 pixels wide gives 10 + 18 + 6 + 50 + 2 + 18 +
    // 10 - 4 = 110. The - 4 leaves 6 pixels right of the arrow instead of 10. Any change to the
    // spacing must be made in both places.
    const int text = QFontMetrics(labelFont()).horizontalAdvance(this->text());
    return {kPadding + kIcon + kGap + text + 2 + kIcon + kPadding - 4, kHeight};
}

// paintEvent() reads the hover state through underMouse(), so entering and leaving must each ask
// for a repaint.
void TierSelectorButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void TierSelectorButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

void TierSelectorButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = CurrentTheme::get().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1-pixel outline falls on whole pixels and is not blurred or clipped
    // at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor content = m_locked ? s.onPrimaryContainer : s.onSurfaceVariant;
    // Focus decides the outline first, so keyboard focus shows on a locked button too.
    painter.setPen(
        QPen(hasFocus() ? s.primary : (m_locked ? s.primaryContainer : s.outlineVariant), 1));
    painter.setBrush(m_locked ? s.primaryContainer : Qt::transparent);
    painter.drawRoundedRect(box, kRadius, kRadius);
    // Laid over the fill as a faint veil of the content colour, stronger while pressed. isDown()
    // is asked as well because the keyboard can press the button with the pointer elsewhere.
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(content, isDown() ? 0.12 : 0.08));
        painter.drawRoundedRect(box, kRadius, kRadius);
    }
    const IconRole role = m_locked ? IconRole::primary : IconRole::onSurfaceVariant;
    int x = kPadding;
    const int y = (height() - kIcon) / 2;
    ThemeIcons::icon(IconName::signalBars, role).paint(&painter, QRect(x, y, kIcon, kIcon));
    x += kIcon + kGap;
    const QFont font = labelFont();
    // The 2 spare pixels after the text are the same 2 that sizeHint() counts; the arrow starts
    // right behind them.
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    painter.setFont(font);
    painter.setPen(content);
    painter.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    x += textWidth + 2;
    ThemeIcons::icon(IconName::dropDown, role).paint(&painter, QRect(x, y, kIcon, kIcon));
}
