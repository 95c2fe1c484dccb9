// SPDX-License-Identifier: MIT
#include "host/wayland/wayland_window_control.h"

// Applies only the size from the bounds; centering does nothing, and the pointer position is
// always reported as unknown.
WaylandWindowControl::WaylandWindowControl(QWidget& window)
    : WidgetWindowControl(window)
{
}

void WaylandWindowControl::setBounds(QRect bounds)
{
    setSize(bounds.size());
}

void WaylandWindowControl::centerOnPointerScreen() {}

std::optional<QPoint> WaylandWindowControl::pointerPosition() const
{
    return std::nullopt;
}
