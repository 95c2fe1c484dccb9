// SPDX-License-Identifier: MIT
#include "halvark_theme/type_scale.h"

// Builds the step's font in the given family, setting letter spacing only when it is not zero.
QFont TextStyle::font(const QString& family) const
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    if (letterSpacing != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}
