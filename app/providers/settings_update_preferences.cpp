// SPDX-License-Identifier: MIT
#include "app/providers/settings_update_preferences.h"

#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"

// Serves the update checker's preferences from two places without a copy of its own, so each read
// sees the current value. The switch and the skipped version go through the settings holder, while
// the time of the last check goes straight to the store and does not pass through that holder.
SettingsUpdatePreferences::SettingsUpdatePreferences(AppSettingsNotifier& settings,
                                                     PreferencesStore& store)
    : m_settings(settings)
    , m_store(store)
{
}

bool SettingsUpdatePreferences::autoCheckEnabled() const
{
    return m_settings.value().autoUpdateCheckEnabled;
}

std::optional<QString> SettingsUpdatePreferences::skippedVersion() const
{
    return m_settings.value().skippedUpdateVersion;
}

std::optional<qint64> SettingsUpdatePreferences::lastCheckAt() const
{
    return m_store.value(prefs::lastUpdateCheckAt);
}

void SettingsUpdatePreferences::setLastCheckAt(qint64 msSinceEpoch)
{
    // The write is started but not waited for.
    m_store.set(prefs::lastUpdateCheckAt, std::optional<qint64>(msSinceEpoch));
}

void SettingsUpdatePreferences::skipVersion(const QString& version)
{
    m_settings.skipUpdateVersion(version);
}
