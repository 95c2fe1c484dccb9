// SPDX-License-Identifier: MIT
#include "halvark_theme/scheme_palettes.h"

#include "halvark_theme/color_math.h"

#include <array>

namespace {

// Turns a seed colour into the palettes of a scheme, using only the seed's hue: chroma is fixed
// per palette. The first table bounds the hue ranges, and the other two give the turn for each
// range at the same index, so the three have to be edited together.
constexpr std::array<double, 9> kExpressiveHues{0, 21, 51, 121, 151, 191, 271, 321, 360};
constexpr std::array<double, 9> kExpressiveSecondaryRotations{45, 95, 45, 20, 45, 90, 45, 45, 45};
constexpr std::array<double, 9> kExpressiveTertiaryRotations{120, 120, 20,  45, 20,
                                                             15,  20,  120, 120};

// Errors read as red whatever the seed.
constexpr double kErrorHue = 25.0;
constexpr double kErrorChroma = 84.0;

} // namespace

SchemePalettes SchemePalettes::create(QRgb seed, SchemeVariant variant)
{
    const Hct source = Hct::fromArgb(seed);
    switch (variant) {
    case SchemeVariant::expressive:
        return expressive(source);
    }
    // Reached only by a value that no case names; it gets the expressive palettes.
    return expressive(source);
}

SchemePalettes SchemePalettes::expressive(const Hct& source)
{
    SchemePalettes palettes;
    palettes.source = source;
    const double hue = source.hue();
    // Adding 240 degrees is the same as going back 120: a seed at 200 gives 440, folded to 80.
    palettes.primary = TonalPalette(color_math::sanitizedDegrees(hue + 240.0), 40.0);
    // A seed at hue 100 lies between 51 and 121, index 2, so secondary turns by 45 to 145 and
    // tertiary by 20 to 120.
    palettes.secondary =
        TonalPalette(rotatedHue(hue, kExpressiveHues, kExpressiveSecondaryRotations), 24.0);
    palettes.tertiary =
        TonalPalette(rotatedHue(hue, kExpressiveHues, kExpressiveTertiaryRotations), 32.0);
    palettes.neutral = TonalPalette(color_math::sanitizedDegrees(hue + 15.0), 8.0);
    palettes.neutralVariant = TonalPalette(color_math::sanitizedDegrees(hue + 15.0), 12.0);
    palettes.error = TonalPalette(kErrorHue, kErrorChroma);
    return palettes;
}

double SchemePalettes::rotatedHue(double sourceHue, std::span<const double> hues,
                                  std::span<const double> rotations)
{
    // A single rotation applies to every hue, and the bounds are not consulted.
    if (rotations.size() == 1)
        return color_math::sanitizedDegrees(sourceHue + rotations[0]);
    for (std::size_t i = 0; i + 1 < hues.size() && i < rotations.size(); ++i) {
        if (hues[i] < sourceHue && sourceHue < hues[i + 1])
            return color_math::sanitizedDegrees(sourceHue + rotations[i]);
    }
    return sourceHue;
}
