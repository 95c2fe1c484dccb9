// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_theme/hct.h"

#include <QRgb>

// One hue and chroma at every tone from black (0) to white (100).
class TonalPalette {
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma);
    // Keeps the colour's own hue and chroma.
    static TonalPalette fromArgb(QRgb argb);

    QRgb tone(double tone) const;
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

private:
    double m_hue = 0.0;
    double m_chroma = 0.0;
};
