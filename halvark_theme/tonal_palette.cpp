// SPDX-License-Identifier: MIT
#include "halvark_theme/tonal_palette.h"

// Holds a hue and chroma, given or taken from a colour, and has Hct work out the colour for each
// tone.
TonalPalette::TonalPalette(double hue, double chroma)
    : m_hue(hue)
    , m_chroma(chroma)
{
}

TonalPalette TonalPalette::fromArgb(QRgb argb)
{
    const Hct hct = Hct::fromArgb(argb);
    return TonalPalette(hct.hue(), hct.chroma());
}

QRgb TonalPalette::tone(double tone) const
{
    return Hct::from(m_hue, m_chroma, tone).argb();
}
