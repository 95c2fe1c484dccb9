// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Every key the program keeps in the preferences store, with its type and its value
// when absent. Values are read and written only through these declarations.
template <typename T>
struct PreferenceKey {
    QStringView name;
    T defaultValue;
};

namespace prefs {

using OptionalText = std::optional<QString>;

inline const PreferenceKey<bool> autoPasteEnabled{u"auto_paste_enabled", true};
// Capture with the copy chord even where the highlighted text can be read directly.
inline const PreferenceKey<bool> alwaysCopySelection{u"always_copy_selection", false};
// 0 system, 1 light, 2 dark.
inline const PreferenceKey<qint64> themeMode{u"theme_mode", 0};
// Absent: derived from the system locale and written at once.
inline const PreferenceKey<QStringList> translationLanguages{u"translation_languages", {}};
// A key chord as a JSON object, encoded as text; absent: the default hotkey.
inline const PreferenceKey<OptionalText> globalHotkey{u"global_hotkey", std::nullopt};
inline const PreferenceKey<bool> hasCompletedOnboarding{u"has_completed_onboarding", false};
inline const PreferenceKey<qint64> launchAtLoginPromptCount{u"launch_at_login_prompt_count", 0};
inline const PreferenceKey<bool> launchAtLoginPromptDismissed{u"launch_at_login_prompt_dismissed",
                                                              false};
// The one notice, on the first start with no tray and no window, that the program runs.
inline const PreferenceKey<bool> backgroundNoticeShown{u"background_notice_shown", false};
inline const PreferenceKey<double> paletteWindowWidth{u"palette_window_width", 550.0};
inline const PreferenceKey<double> paletteWindowHeight{u"palette_window_height", 450.0};
inline const PreferenceKey<OptionalText> paletteWindowPosition{u"palette_window_position",
                                                               std::nullopt};
inline const PreferenceKey<double> palettePreviewHeight{u"palette_preview_height", 160.0};
inline const PreferenceKey<bool> autoUpdateCheckEnabled{u"auto_update_check_enabled", true};
inline const PreferenceKey<OptionalText> skippedUpdateVersion{u"skipped_update_version",
                                                              std::nullopt};
inline const PreferenceKey<bool> vimModeEnabled{u"vim_mode_enabled", false};
inline const PreferenceKey<OptionalText> modelTierOverride{u"model_tier_override", std::nullopt};
// JSON arrays encoded as text.
inline const PreferenceKey<OptionalText> customPresets{u"custom_presets", std::nullopt};
inline const PreferenceKey<OptionalText> transformHotkeys{u"transform_hotkeys", std::nullopt};
inline const PreferenceKey<QStringList> pinnedTransformIds{u"pinned_transform_ids", {}};
inline const PreferenceKey<QStringList> sidebarExpandedGroups{u"sidebar_expanded_groups", {}};
inline const PreferenceKey<OptionalText> aiModelConfig{u"ai_model_config", std::nullopt};
// Window classes (WM_CLASS) that get the terminal copy and paste chords besides the
// built-in list; only ever written by hand.
inline const PreferenceKey<QStringList> terminalWindowClasses{u"terminal_window_classes", {}};
inline const PreferenceKey<std::optional<qint64>> lastUpdateCheckAt{u"last_update_check_at",
                                                                    std::nullopt};
// The desktop portal's token that lets the remote-desktop keyboard start again without
// asking the user (Wayland); written by the host only.
inline const PreferenceKey<OptionalText> remoteDesktopRestoreToken{u"remote_desktop_restore_token",
                                                                   std::nullopt};

} // namespace prefs
