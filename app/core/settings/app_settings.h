// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/key_chord.h"
#include "app/core/records/palette_position.h"
#include "app/core/transforms/model_tier.h"

#include <QStringList>

#include <optional>

enum class ThemeMode { system, light, dark };

struct PaletteSize {
    double width = 550.0;
    double height = 450.0;
    friend bool operator==(const PaletteSize&, const PaletteSize&) = default;
};

// Every user preference that is not a list of its own; replaced whole on each change.
struct AppSettings {
    bool autoPasteEnabled = true;
    bool alwaysCopySelection = false;
    ThemeMode themeMode = ThemeMode::system;
    QStringList translationLanguages;
    std::optional<KeyChord> hotkey; // none: the default global hotkey
    bool hasCompletedOnboarding = false;
    qint64 launchAtLoginPromptCount = 0;
    bool launchAtLoginPromptDismissed = false;
    PaletteSize paletteSize;
    PalettePosition palettePosition = PalettePosition::center;
    double palettePreviewHeight = 160.0;
    bool autoUpdateCheckEnabled = true;
    std::optional<QString> skippedUpdateVersion;
    bool vimModeEnabled = false;
    std::optional<ModelTier> modelTierOverride;

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

// The smallest palette the window allows.
inline constexpr PaletteSize kMinimumPaletteSize{420.0, 320.0};
