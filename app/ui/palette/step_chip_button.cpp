// SPDX-License-Identifier: MIT
#include "app/ui/palette/step_chip_button.h"

#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"
#include "halvark_theme/theme_palette.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// Paints a chain step as a rounded chip and fades its colours when the step's applied state
// changes. setChip() keeps the colours on screen as the start of the fade, the animation moves
// m_progress from 0 to 1, and paintEvent() draws the blend that shown() works out between that
// start and target(). Both ends of the fade and the label's font depend on m_chip, so the order of
// assignments in setChip() matters.
constexpr int kHeight = 24;
constexpr int kPadding = 10;
constexpr double kRadius = 6;

// Blends each channel linearly, alpha included: t = 0 gives a, t = 1 gives b, and an alpha going
// from 0.2 to 1.0 stands at 0.6 when t is 0.5.
QColor mix(const QColor& a, const QColor& b, double t)
{
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    const auto channel = [t](float p, float q) {
        return p + (q - p) * float(t);
    };
    QColor out;
    out.setRgbF(channel(x.redF(), y.redF()), channel(x.greenF(), y.greenF()),
                channel(x.blueF(), y.blueF()), channel(x.alphaF(), y.alphaF()));
    return out;
}

} // namespace

StepChipButton::StepChipButton(const StepChip& chip, QWidget* parent)
    : QAbstractButton(parent)
    , m_chip(chip)
{
    setObjectName(u"stepChip"_s);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setText(chip.label);
    setToolTip(chip.tooltip());
    setAccessibleName(chip.label);
    setAccessibleDescription(chip.tooltip());
    m_from = target();
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setDuration(StepChip::kColourAnimationMs);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
}

void StepChipButton::setChip(const StepChip& chip)
{
    if (chip == m_chip)
        return;
    const bool recolour = chip.applied != m_chip.applied;
    if (recolour) {
        // Taken before m_chip is replaced, since shown() reads the old chip through target(), and
        // before m_progress is zeroed, since it blends by that too.
        m_from = shown();
        m_progress = 0.0;
    }
    // sizeHint() measures the label in a weight taken from the chip, so a change of either asks
    // the layout for a new width.
    const bool resize = chip.label != m_chip.label || chip.current != m_chip.current;
    m_chip = chip;
    setText(chip.label);
    setToolTip(chip.tooltip());
    setAccessibleName(chip.label);
    setAccessibleDescription(chip.tooltip());
    if (resize)
        updateGeometry();
    // A hidden chip skips the fade and goes straight to its final colours.
    if (recolour && isVisible())
        m_fade.start();
    else
        m_progress = 1.0;
    update();
}

StepChipButton::Colors StepChipButton::target() const
{
    const ColorScheme& s = CurrentTheme::get().scheme;
    if (m_chip.accentFilled())
        return {s.primary, s.onPrimary, s.primary};
    return {withAlpha(s.surface, StepChip::kUndoneFillOpacity),
            withAlpha(s.onSurface, StepChip::kUndoneTextOpacity), s.outlineVariant};
}

StepChipButton::Colors StepChipButton::shown() const
{
    const Colors to = target();
    if (m_progress >= 1.0)
        return to;
    return {mix(m_from.fill, to.fill, m_progress), mix(m_from.text, to.text, m_progress),
            mix(m_from.outline, to.outline, m_progress)};
}

QColor StepChipButton::fillColor() const
{
    return target().fill;
}

QColor StepChipButton::textColor() const
{
    return target().text;
}

QFont StepChipButton::labelFont() const
{
    const AppTheme& theme = CurrentTheme::get();
    QFont font = theme.typeScale.labelMedium.font(theme.fontFamily);
    font.setWeight(QFont::Weight(m_chip.labelWeight()));
    return font;
}

QSize StepChipButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // A label 40 pixels wide gives a chip of 60 by 24.
    return {metrics.horizontalAdvance(m_chip.label) + 2 * kPadding, kHeight};
}

void StepChipButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Colors colors = shown();
    // Half a pixel in on each side, so the 1-pixel outline falls on whole pixels and isn't cut off
    // at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_chip.outlined() ? QPen(colors.outline, 1) : Qt::NoPen);
    painter.setBrush(colors.fill);
    painter.drawRoundedRect(box, kRadius, kRadius);
    if (underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(colors.text, 0.08));
        painter.drawRoundedRect(box, kRadius, kRadius);
    }
    painter.setPen(colors.text);
    painter.setFont(labelFont());
    painter.drawText(rect(), Qt::AlignCenter, m_chip.label);
}
