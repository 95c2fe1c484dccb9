// SPDX-License-Identifier: MIT
#pragma once

#include <QRgb>

#include <array>

// Colour arithmetic shared by the HCT code: sRGB transfer, CIE XYZ and L*.
namespace color_math {

using Vec3 = std::array<double, 3>;

// D65 white point, Y normalised to 100.
inline constexpr Vec3 kWhitePointD65{95.047, 100.0, 108.883};

// One 8-bit sRGB channel to linear light in 0..100.
double linearized(int channel);
// Linear light in 0..100 to one 8-bit sRGB channel, rounded and clamped.
int delinearized(double linear);

Vec3 xyzFromArgb(QRgb argb);
// Rounds to 8 bits per channel; out-of-gamut input is clamped.
QRgb argbFromXyz(const Vec3& xyz);
Vec3 linearRgbFromXyz(const Vec3& xyz);

// CIE L* (0..100) of a relative luminance Y in 0..100, and back.
double lstarFromY(double y);
double yFromLstar(double lstar);

double lstarFromArgb(QRgb argb);
// The grey whose L* is the given tone.
QRgb argbFromLstar(double lstar);

// WCAG contrast ratio of two colours (1..21), from their relative luminance.
double contrastRatio(QRgb a, QRgb b);

// Degrees folded into [0, 360).
double sanitizedDegrees(double degrees);

} // namespace color_math
