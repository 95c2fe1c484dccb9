// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPalette>

struct ColorScheme;

// Qt's colour roles filled from the scheme, so widgets the style sheet does not cover
// still follow the theme.
QPalette themePalette(const ColorScheme& scheme);

// top laid over base at the given opacity, as one opaque colour (Material's state layers).
QColor overlaid(const QColor& base, const QColor& top, double opacity);
// The colour at the given opacity.
QColor withAlpha(const QColor& color, double opacity);
