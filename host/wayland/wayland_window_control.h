// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/widget_window_control.h"

// The window on Wayland, where the compositor places windows and programs cannot learn the
// pointer's position: sizes are set, positions are left to the compositor.
class WaylandWindowControl final : public WidgetWindowControl {
public:
    explicit WaylandWindowControl(QWidget& window);

    void setBounds(QRect bounds) override;
    void centerOnPointerScreen() override;
    std::optional<QPoint> pointerPosition() const override;
};
