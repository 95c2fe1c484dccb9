// SPDX-License-Identifier: MIT
#pragma once

#include <QRgb>

// A colour as hue and chroma from CAM16 and tone from CIE L*. Tone alone decides contrast,
// so schemes pick tones for legibility and hue/chroma for character.
class Hct {
public:
    static Hct fromArgb(QRgb argb);
    // The sRGB colour with this hue and tone whose chroma comes closest to the one asked
    // for: chroma is reduced until the colour fits the gamut, tone is kept.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    QRgb argb() const { return m_argb; }

private:
    explicit Hct(QRgb argb);

    double m_hue = 0.0;
    double m_chroma = 0.0;
    double m_tone = 0.0;
    QRgb m_argb = 0;
};
