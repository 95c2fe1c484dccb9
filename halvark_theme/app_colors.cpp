// SPDX-License-Identifier: MIT
#include "halvark_theme/app_colors.h"

#include "halvark_theme/color_scheme.h"

#include <algorithm>

namespace {

// Written as alpha, hue in degrees, saturation and lightness, as the designers chose them.
QColor hsl(double alpha, double hue, double saturation, double lightness)
{
    // QColor takes the hue as a fraction of the circle, so 45 degrees becomes 0.125. The
    // conversion to RGB matters for operator==, since QColor also compares the colour model it is
    // stored in.
    return QColor::fromHslF(static_cast<float>(hue / 360.0), static_cast<float>(saturation),
                            static_cast<float>(lightness), static_cast<float>(alpha))
        .toRgb();
}

// Each channel moves in a straight line, alpha included and not multiplied into the others: alpha
// 0.1 to 1 at t = 0.5 gives 0.55.
QColor mix(const QColor& a, const QColor& b, double t)
{
    const auto channel = [t](float from, float to) {
        return static_cast<float>(from + (to - from) * t);
    };
    const QColor from = a.toRgb();
    const QColor to = b.toRgb();
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

} // namespace

// All colours given here are opaque: containers are very light at 0.92, with dark text at 0.22 for
// contrast.
AppColors AppColors::light(const ColorScheme& scheme)
{
    return {
        .warning = hsl(1, 45, 0.9, 0.28),
        .warningSurface = scheme.surface,
        .warningContainer = hsl(1, 45, 0.8, 0.92),
        .onWarningContainer = hsl(1, 45, 0.85, 0.22),
        .success = hsl(1, 160, 0.7, 0.35),
        .successSurface = scheme.surface,
        .successContainer = hsl(1, 160, 0.6, 0.92),
        .onSuccessContainer = hsl(1, 160, 0.7, 0.22),
    };
}

// The containers are the base colours at alpha 0.1, so they tint whatever lies beneath them and
// the final shade depends on that background. Nothing is taken from the scheme.
AppColors AppColors::dark()
{
    return {
        .warning = hsl(1, 45, 0.8, 0.5),
        .warningSurface = hsl(1, 45, 0.3, 0.1),
        .warningContainer = hsl(0.1, 45, 0.8, 0.5),
        .onWarningContainer = hsl(1, 45, 0.75, 0.65),
        .success = hsl(1, 160, 0.7, 0.52),
        .successSurface = hsl(1, 160, 0.3, 0.08),
        .successContainer = hsl(0.1, 160, 0.7, 0.52),
        .onSuccessContainer = hsl(1, 160, 0.65, 0.7),
    };
}

AppColors AppColors::forScheme(const ColorScheme& scheme)
{
    return scheme.brightness == Brightness::dark ? dark() : light(scheme);
}

AppColors AppColors::lerp(const AppColors& a, const AppColors& b, double t)
{
    // A t outside the range, such as 1.05 from an overshooting animation curve, gives an end
    // colour instead of channels beyond what mix can represent.
    t = std::clamp(t, 0.0, 1.0);
    return {
        .warning = mix(a.warning, b.warning, t),
        .warningSurface = mix(a.warningSurface, b.warningSurface, t),
        .warningContainer = mix(a.warningContainer, b.warningContainer, t),
        .onWarningContainer = mix(a.onWarningContainer, b.onWarningContainer, t),
        .success = mix(a.success, b.success, t),
        .successSurface = mix(a.successSurface, b.successSurface, t),
        .successContainer = mix(a.successContainer, b.successContainer, t),
        .onSuccessContainer = mix(a.onSuccessContainer, b.onSuccessContainer, t),
    };
}
