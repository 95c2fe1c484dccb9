// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_theme/color_math.h"

#include <QRgb>

// The surroundings a colour is seen in; CAM16 appearance depends on them.
struct ViewingConditions {
    double n = 0.0;
    double aw = 0.0;
    double nbb = 0.0;
    double ncb = 0.0;
    double c = 0.0;
    double nc = 0.0;
    color_math::Vec3 rgbD{};
    double fl = 0.0;
    double flRoot = 0.0;
    double z = 0.0;

    // D65 white, an adapting luminance of a mid-grey (L* 50) screen at 200 lux, background
    // L* 50, average surround: the conditions tones and chroma in HCT are defined for.
    static const ViewingConditions& standard();
    static ViewingConditions make(const color_math::Vec3& whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround);
};

// A colour in the CAM16 appearance model: lightness J, chroma C, hue h (degrees).
struct Cam16 {
    double hue = 0.0;
    double chroma = 0.0;
    double j = 0.0;

    static Cam16 fromXyz(const color_math::Vec3& xyz,
                         const ViewingConditions& conditions = ViewingConditions::standard());
    static Cam16 fromArgb(QRgb argb);

    // XYZ (Y in 0..100) of the colour with lightness j, chroma and hue. The result may lie
    // outside sRGB; callers check the gamut.
    static color_math::Vec3
    xyzFromJch(double j, double chroma, double hue,
               const ViewingConditions& conditions = ViewingConditions::standard());
};
