// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/app_settings.h"
#include "app/providers/state_holder.h"

#include <QFuture>
#include <QLocale>

class PreferencesStore;

// The settings record and its setters. Each setter changes the value at once and
// returns the completion of its store write; a guarded setter whose argument equals the
// current value does nothing at all.
class AppSettingsNotifier : public ValueHolder<AppSettings> {
public:
    // Builds the record from the store; a missing translation-language list is derived
    // from `locale` and written at once.
    AppSettingsNotifier(PreferencesStore& store, const QLocale& locale = QLocale::system());

    QFuture<void> setAutoPaste(bool enabled);
    QFuture<void> setAlwaysCopySelection(bool enabled);
    QFuture<void> setThemeMode(ThemeMode mode);
    QFuture<void> setTranslationLanguages(const QStringList& codes);
    QFuture<void> setHotkey(const KeyChord& chord);
    QFuture<void> resetHotkey();
    QFuture<void> setOnboardingCompleted();
    QFuture<void> recordLaunchAtLoginPrompt();
    QFuture<void> dismissLaunchAtLoginPrompt();
    QFuture<void> setPaletteSize(PaletteSize size);
    QFuture<void> setPalettePosition(PalettePosition position);
    QFuture<void> setPalettePreviewHeight(double height);
    QFuture<void> setAutoUpdateCheckEnabled(bool enabled);
    QFuture<void> skipUpdateVersion(const QString& version);
    QFuture<void> setVimModeEnabled(bool enabled);
    QFuture<void> setModelTierOverride(std::optional<ModelTier> tier);

    static AppSettings read(PreferencesStore& store, const QLocale& locale);

private:
    template <typename Change>
    AppSettings changed(Change change) const;

    PreferencesStore& m_store;
};
