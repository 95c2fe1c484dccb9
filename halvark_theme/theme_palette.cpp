// SPDX-License-Identifier: MIT
#include "halvark_theme/theme_palette.h"

#include "halvark_theme/color_scheme.h"

namespace {

// Disabled content is on-surface at 38 %, disabled containers at 12 %.
constexpr double kDisabledContentOpacity = 0.38;
constexpr double kDisabledContainerOpacity = 0.12;

} // namespace

// Blends each channel linearly and rounds to the nearest integer: 250 under 30 at 0.38 is 250 -
// 83.6 + 0.5 = 166.9, cut to 166. Opacity must lie in 0 to 1, otherwise a channel can leave 0 to
// 255 and the QColor is invalid. The alpha of both inputs is ignored.
QColor overlaid(const QColor& base, const QColor& top, double opacity)
{
    const auto channel = [opacity](int b, int t) {
        return static_cast<int>(b + (t - b) * opacity + 0.5);
    };
    const QColor b = base.toRgb();
    const QColor t = top.toRgb();
    return QColor(channel(b.red(), t.red()), channel(b.green(), t.green()),
                  channel(b.blue(), t.blue()));
}

QColor withAlpha(const QColor& color, double opacity)
{
    QColor result = color.toRgb();
    // Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with
    // opacity 0.38 ends at 0.19.
    result.setAlphaF(static_cast<float>(opacity * color.alphaF()));
    return result;
}

QPalette themePalette(const ColorScheme& s)
{
    QPalette palette;
    // setColor() without a group writes the active, inactive and disabled groups alike, so the
    // disabled colours further down must be set after these lines or they would be overwritten.
    palette.setColor(QPalette::Window, s.surface);
    palette.setColor(QPalette::WindowText, s.onSurface);
    palette.setColor(QPalette::Base, s.surfaceContainerLowest);
    palette.setColor(QPalette::AlternateBase, s.surfaceContainer);
    palette.setColor(QPalette::ToolTipBase, s.surfaceContainerHigh);
    palette.setColor(QPalette::ToolTipText, s.onSurfaceVariant);
    palette.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
    palette.setColor(QPalette::Text, s.onSurface);
    palette.setColor(QPalette::Button, s.surfaceContainerHigh);
    palette.setColor(QPalette::ButtonText, s.onSurface);
    palette.setColor(QPalette::BrightText, s.error);
    palette.setColor(QPalette::Light, s.surfaceBright);
    palette.setColor(QPalette::Midlight, s.surfaceContainerHigh);
    palette.setColor(QPalette::Mid, s.outlineVariant);
    palette.setColor(QPalette::Dark, s.outline);
    palette.setColor(QPalette::Shadow, s.shadow);
    palette.setColor(QPalette::Highlight, s.primary);
    palette.setColor(QPalette::HighlightedText, s.onPrimary);
    palette.setColor(QPalette::Link, s.primary);
    palette.setColor(QPalette::LinkVisited, s.tertiary);

    // Opaque blends: some styles paint disabled text over other text and alpha would add up.
    const QColor disabledContent = overlaid(s.surface, s.onSurface, kDisabledContentOpacity);
    // The blend is made against surface, so disabled text has the same colour on buttons, fields
    // and selections, whatever lies behind it.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::PlaceholderText, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, disabledContent);
    palette.setColor(QPalette::Disabled, QPalette::Button,
                     overlaid(s.surface, s.onSurface, kDisabledContainerOpacity));
    // A selection in a disabled view gets the same muted fill as a disabled button instead of the
    // accent colour.
    palette.setColor(QPalette::Disabled, QPalette::Highlight,
                     overlaid(s.surface, s.onSurface, kDisabledContainerOpacity));
    return palette;
}
