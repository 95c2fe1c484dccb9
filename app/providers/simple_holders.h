// SPDX-License-Identifier: MIT
#pragma once

#include "app/providers/state_holder.h"
#include "halvark_theme/theme_settings.h"

#include <QString>

#include <optional>

// The small holders that keep state nobody persists.

enum class AppMode { palette, fullWindow };

// Which screen the window shows; every start begins in the full window.
class AppModeNotifier : public ValueHolder<AppMode> {
public:
    AppModeNotifier()
        : ValueHolder(AppMode::fullWindow)
    {
    }
};

// The theme's seed: a constant, neither stored nor changed.
class ThemeSettingsNotifier : public ValueHolder<ThemeSettings> {};

// What the user typed into the search field of the palette or the full window.
class SearchQueryNotifier : public ValueHolder<QString> {
public:
    void reset() { replace(QString()); }
};

// The transform the full window has selected (handed over by the palette).
class SelectedTransformIdNotifier : public ValueHolder<std::optional<QString>> {};
