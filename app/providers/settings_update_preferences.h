// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_updates/update_preferences.h"

class AppSettingsNotifier;
class PreferencesStore;

// The update checks' settings as the application keeps them: the switch and the skipped
// version in the settings holder, the time of the last check in the store.
class SettingsUpdatePreferences : public UpdatePreferences {
public:
    SettingsUpdatePreferences(AppSettingsNotifier& settings, PreferencesStore& store);

    bool autoCheckEnabled() const override;
    std::optional<QString> skippedVersion() const override;
    std::optional<qint64> lastCheckAt() const override;
    void setLastCheckAt(qint64 msSinceEpoch) override;
    void skipVersion(const QString& version) override;

private:
    AppSettingsNotifier& m_settings;
    PreferencesStore& m_store;
};
