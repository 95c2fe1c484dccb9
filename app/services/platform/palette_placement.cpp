// SPDX-License-Identifier: MIT
#include "app/services/platform/palette_placement.h"

#include <algorithm>

namespace {

// Works out where the palette goes as plain rectangle arithmetic, with no state kept between
// calls. One step picks the work area that holds a point, the other turns a chosen position into a
// top-left corner in such an area. The position is split into a horizontal and a vertical anchor,
// and both axes run through the same one-dimensional placement.
struct Anchor {
    int horizontal; // -1 start, 0 centre, +1 end
    int vertical;
};

Anchor anchorOf(PalettePosition position)
{
    switch (position) {
    case PalettePosition::center:
        return {0, 0};
    case PalettePosition::top:
        return {0, -1};
    case PalettePosition::bottom:
        return {0, 1};
    case PalettePosition::topLeft:
        return {-1, -1};
    case PalettePosition::topRight:
        return {1, -1};
    case PalettePosition::bottomLeft:
        return {-1, 1};
    case PalettePosition::bottomRight:
        return {1, 1};
    }
    return {0, 0};
}

// One axis: start and end of the area, the palette's extent, the anchor.
int place(int start, int end, int extent, int anchor)
{
    int value = 0;
    if (anchor < 0)
        value = start + kPaletteEdgeMargin;
    else if (anchor > 0)
        value = end - kPaletteEdgeMargin - extent;
    else
        value = start + (end - start - extent) / 2;
    // With an area from 0 to 100 and an extent of 90, a start anchor gives 24, which the clamp
    // pulls back to 10. The test must come first: std::clamp is undefined when its upper bound
    // lies below the lower one.
    if (end - extent >= start)
        return std::clamp(value, start, end - extent);
    return start;
}

} // namespace

std::optional<QRect> pickWorkArea(const QList<QRect>& areas, QPoint point)
{
    if (areas.isEmpty())
        return std::nullopt;
    for (const QRect& area : areas) {
        // Half-open on the right and bottom, so a shared edge belongs to one screen.
        if (point.x() >= area.left() && point.x() < area.left() + area.width() &&
            point.y() >= area.top() && point.y() < area.top() + area.height())
            return area;
    }
    return areas.first();
}

QPoint palettePositionOrigin(PalettePosition position, QSize size, const QRect& area)
{
    const Anchor anchor = anchorOf(position);
    // Left plus width is the exclusive end that place() expects; QRect::right() is one less.
    const int x = place(area.left(), area.left() + area.width(), size.width(), anchor.horizontal);
    const int y = place(area.top(), area.top() + area.height(), size.height(), anchor.vertical);
    return {x, y};
}
