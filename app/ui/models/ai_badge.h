// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The sparkle that marks AI transforms, in the theme's tertiary colour (secondary when
// the theme has none).
struct AiBadge {
    static constexpr double kPaletteRowSize = 13;
    static constexpr double kTileSize = 13;
    static constexpr double kGroupHeaderSize = 14;
    static constexpr int kTooltipDelayMs = 500;

    double size = kTileSize;

    static QString tooltip() { return QStringLiteral("AI-powered — uses your API key"); }
};
