// SPDX-License-Identifier: MIT
#include "halvark_theme/hct.h"

#include "halvark_theme/cam16.h"
#include "halvark_theme/color_math.h"

#include <cmath>
#include <optional>

namespace {

using color_math::Vec3;

// Linear RGB may overshoot by rounding noise at the gamut's faces.
constexpr double kGamutSlack = 1e-7;

bool insideGamut(const Vec3& linear)
{
    for (double channel : linear) {
        if (channel < -kGamutSlack || channel > 100.0 + kGamutSlack)
            return false;
    }
    return true;
}

// The colour with this hue and chroma whose luminance is targetY, if it is in sRGB.
// Luminance grows with CAM16 lightness J, so J is found by bisection.
std::optional<Vec3> solveAtChroma(double hue, double chroma, double targetY)
{
    double low = 0.0;
    double high = 100.0;
    // White has J 100; a few saturated colours sit a little above it.
    while (Cam16::xyzFromJch(high, chroma, hue)[1] < targetY && high < 400.0)
        high *= 1.25;
    Vec3 xyz{};
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (low + high);
        xyz = Cam16::xyzFromJch(mid, chroma, hue);
        if (xyz[1] < targetY)
            low = mid;
        else
            high = mid;
    }
    xyz = Cam16::xyzFromJch(0.5 * (low + high), chroma, hue);
    // Far outside the gamut the model folds over; such a "solution" misses the tone.
    if (std::abs(xyz[1] - targetY) > 1e-6 * std::max(1.0, targetY))
        return std::nullopt;
    if (!insideGamut(color_math::linearRgbFromXyz(xyz)))
        return std::nullopt;
    return xyz;
}

QRgb solve(double hue, double chroma, double tone)
{
    if (tone <= 0.0001)
        return qRgb(0, 0, 0);
    if (tone >= 99.9999)
        return qRgb(255, 255, 255);
    if (chroma < 0.0001)
        return color_math::argbFromLstar(tone);
    hue = color_math::sanitizedDegrees(hue);
    const double targetY = color_math::yFromLstar(tone);
    if (const auto exact = solveAtChroma(hue, chroma, targetY))
        return color_math::argbFromXyz(*exact);

    // The reachable chromas at one hue and tone run from grey up to the gamut's edge.
    double low = 0.0;
    double high = chroma;
    std::optional<Vec3> best;
    for (int i = 0; i < 40; ++i) {
        const double mid = 0.5 * (low + high);
        if (const auto fit = solveAtChroma(hue, mid, targetY)) {
            best = fit;
            low = mid;
        } else {
            high = mid;
        }
    }
    return best ? color_math::argbFromXyz(*best) : color_math::argbFromLstar(tone);
}

} // namespace

Hct::Hct(QRgb argb)
    : m_argb(qRgb(qRed(argb), qGreen(argb), qBlue(argb)))
{
    const Cam16 cam = Cam16::fromArgb(m_argb);
    m_hue = cam.hue;
    m_chroma = cam.chroma;
    m_tone = color_math::lstarFromArgb(m_argb);
}

Hct Hct::fromArgb(QRgb argb)
{
    return Hct(argb);
}

Hct Hct::from(double hue, double chroma, double tone)
{
    return Hct(solve(hue, chroma, tone));
}
