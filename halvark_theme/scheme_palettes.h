// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_theme/hct.h"
#include "halvark_theme/theme_settings.h"
#include "halvark_theme/tonal_palette.h"

#include <span>

// The six tonal palettes a colour scheme draws its roles from.
struct SchemePalettes {
    Hct source = Hct::fromArgb(0xFF000000);
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
    TonalPalette error;

    static SchemePalettes create(QRgb seed, SchemeVariant variant);

    // Expressive: the primary hue is turned a third of the circle away from the seed, so the
    // seed's own hue does not dominate, and secondary/tertiary are turned further by amounts
    // that depend on where the seed sits on the hue circle; neutrals keep a tint of colour.
    static SchemePalettes expressive(const Hct& source);

    // The source hue plus the rotation of the hue range it falls in: ranges are bounded by
    // consecutive entries of hues (ascending, 0 to 360), rotations[i] belongs to
    // [hues[i], hues[i+1]). A source exactly on a bound is not turned.
    static double rotatedHue(double sourceHue, std::span<const double> hues,
                             std::span<const double> rotations);
};
