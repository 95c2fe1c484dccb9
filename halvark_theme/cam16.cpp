// SPDX-License-Identifier: MIT
#include "halvark_theme/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using color_math::Vec3;

// CAT16 chromatic adaptation matrix and its inverse.
constexpr std::array<Vec3, 3> kXyzToCat16{{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};
// The entries are rounded, so a colour taken to cone space and back returns very close to where it
// began, not bit for bit.
constexpr std::array<Vec3, 3> kCat16ToXyz{{
    {1.8620678, -1.0112547, 0.14918678},
    {0.38752654, 0.62144744, -0.00897398},
    {-0.01584150, -0.03412294, 1.0499644},
}};

Vec3 multiply(const std::array<Vec3, 3>& m, const Vec3& v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

double signum(double value)
{
    return value < 0.0 ? -1.0 : (value > 0.0 ? 1.0 : 0.0);
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Post-adaptation cone response compression.
double compressed(double adapted, double fl)
{
    // The magnitude is raised to the power and the sign put back afterwards, because std::pow of a
    // negative base with a fractional exponent is NaN. The result stays between -400 and 400.
    const double factor = std::pow(fl * std::abs(adapted) / 100.0, 0.42);
    return signum(adapted) * 400.0 * factor / (factor + 27.13);
}

// Solves compressed() for its input. A response beyond 400 in size would make the quotient
// negative; it is held at 0 so that std::pow does not return NaN.
double uncompressed(double response, double fl)
{
    const double base = std::max(0.0, 27.13 * std::abs(response) / (400.0 - std::abs(response)));
    return signum(response) * (100.0 / fl) * std::pow(base, 1.0 / 0.42);
}

} // namespace

// Works out once everything that depends only on the surroundings, so that converting a colour
// just reads it. The background must be lighter than black: n would otherwise be 0, and nbb
// divides by a power of it.
ViewingConditions ViewingConditions::make(const Vec3& whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround)
{
    ViewingConditions vc;
    const double la = adaptingLuminance;
    const double yb = color_math::yFromLstar(backgroundLstar);
    const Vec3 rgbW = multiply(kXyzToCat16, whitePoint);

    // A surround of 0 to 2 maps to f from 0.8 to 1.0. The two lines for c meet at f = 0.9, where
    // both give 0.59; a surround of 2 gives c = 0.69.
    const double f = 0.8 + surround / 10.0;
    vc.c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0)
                    : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
    vc.nc = f;
    const double d = std::clamp(f * (1.0 - (1.0 / 3.6) * std::exp((-la - 42.0) / 92.0)), 0.0, 1.0);
    // With d = 1 every cone response of the white point is scaled to its Y, so the white becomes
    // neutral; with d = 0 the factors are 1 and nothing is adapted.
    for (int i = 0; i < 3; ++i)
        vc.rgbD[i] = d * (whitePoint[1] / rgbW[i]) + 1.0 - d;

    const double k = 1.0 / (5.0 * la + 1.0);
    const double k4 = k * k * k * k;
    const double k4f = 1.0 - k4;
    vc.fl = k4 * la + 0.1 * k4f * k4f * std::cbrt(5.0 * la);
    vc.flRoot = std::pow(vc.fl, 0.25);
    vc.n = yb / whitePoint[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;

    Vec3 rgbA;
    for (int i = 0; i < 3; ++i)
        rgbA[i] = compressed(vc.rgbD[i] * rgbW[i], vc.fl);
    // The same weights as p2 in fromXyz, which is why the white point itself comes out at j = 100.
    vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
    return vc;
}

const ViewingConditions& ViewingConditions::standard()
{
    // Made on the first call and shared from then on. The adapting luminance comes to about 11.7,
    // from a Y of about 18.4 at L* 50.
    static const ViewingConditions conditions =
        make(color_math::kWhitePointD65,
             200.0 / std::numbers::pi * color_math::yFromLstar(50.0) / 100.0, 50.0, 2.0);
    return conditions;
}

// Adapts and compresses the cone responses, combines them into the opponent axes a and b, then
// takes hue from their angle, j from the achromatic response relative to white, and chroma from
// their length.
Cam16 Cam16::fromXyz(const Vec3& xyz, const ViewingConditions& vc)
{
    const Vec3 cone = multiply(kXyzToCat16, xyz);
    Vec3 response;
    for (int i = 0; i < 3; ++i)
        response[i] = compressed(vc.rgbD[i] * cone[i], vc.fl);
    const double ra = response[0];
    const double ga = response[1];
    const double ba = response[2];

    const double a = (11.0 * ra - 12.0 * ga + ba) / 11.0;
    const double b = (ra + ga - 2.0 * ba) / 9.0;
    const double u = (20.0 * ra + 20.0 * ga + 21.0 * ba) / 20.0;
    const double p2 = (40.0 * ra + 20.0 * ga + ba) / 20.0;

    Cam16 cam;
    cam.hue = color_math::sanitizedDegrees(std::atan2(b, a) * 180.0 / std::numbers::pi);
    const double achromatic = p2 * vc.nbb;
    cam.j = 100.0 * std::pow(achromatic / vc.aw, vc.c * vc.z);

    // Hue 10 becomes 370 here. The cosine below repeats every 360 degrees, so eccentricity is the
    // same either way, and xyzFromJch can use the hue as it is.
    const double huePrime = cam.hue < 20.14 ? cam.hue + 360.0 : cam.hue;
    const double eccentricity = 0.25 * (std::cos(radians(huePrime) + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eccentricity * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where u, a and b are all 0 and t becomes
    // 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    cam.chroma = alpha * std::sqrt(cam.j / 100.0);
    return cam;
}

Cam16 Cam16::fromArgb(QRgb argb)
{
    return fromXyz(color_math::xyzFromArgb(argb));
}

// Runs fromXyz backwards, so it returns the original colour only when given the same viewing
// conditions.
Vec3 Cam16::xyzFromJch(double j, double chroma, double hue, const ViewingConditions& vc)
{
    // Black and greys are set apart because j = 0 would divide by zero. With alpha 0, t and gamma
    // become 0 too, leaving a and b at 0 whatever the hue.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = radians(hue);
    const double eccentricity = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double achromatic = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eccentricity * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = achromatic / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    // Gives the length of the (a, b) vector. The forward step divided by u, which is not known
    // here, so u is expressed through p2, a and b and the equation solved for the length.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    // These three lines solve the forward equations for p2, a and b; with a and b at 0 all three
    // responses are equal.
    const double ra = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double ga = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double ba = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    // Undoes the steps in reverse order: compression came last, so it is removed before the
    // adaptation factors are divided out.
    const Vec3 cone{uncompressed(ra, vc.fl) / vc.rgbD[0], uncompressed(ga, vc.fl) / vc.rgbD[1],
                    uncompressed(ba, vc.fl) / vc.rgbD[2]};
    return multiply(kCat16ToXyz, cone);
}
