// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/palette_position.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// Where the palette opens: pure geometry, no platform call.

// Space kept between the palette and an anchored edge of the work area.
inline constexpr int kPaletteEdgeMargin = 24;

// The first area that holds the point; the first area when none does; none for no areas.
std::optional<QRect> pickWorkArea(const QList<QRect>& areas, QPoint point);

// The palette's top-left corner in the area for the chosen position, kept inside the area
// (at its left or top edge when the palette is larger than the area).
QPoint palettePositionOrigin(PalettePosition position, QSize size, const QRect& area);
