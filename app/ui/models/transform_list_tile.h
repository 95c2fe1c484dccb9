// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QString>

// What the sidebar's transform row shows: name (with the AI badge for AI transforms),
// description, and a pin button in a fixed trailing slot.
struct TransformListTile {
    static constexpr double kTrailingSlotWidth = 32;
    static constexpr int kDescriptionTooltipDelayMs = 500;

    TransformDefinition transform;
    bool selected = false;
    bool isPinned = false;
    // Set while the pointer is over the tile.
    bool hovered = false;

    QString title() const { return transform.name; }
    QString subtitle() const { return transform.description; }
    bool showsAiBadge() const { return transform.isAi; }
    QString tooltip() const { return transform.description; }
    // The slot stays empty unless the transform is pinned or the pointer is over it.
    bool showsPinButton() const { return isPinned || hovered; }
    // Filled in the accent colour when pinned, outlined otherwise.
    bool pinFilled() const { return isPinned; }
    QString pinTooltip() const;

    TransformListTile withHovered(bool value) const
    {
        TransformListTile copy = *this;
        copy.hovered = value;
        return copy;
    }
};
