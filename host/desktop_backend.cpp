// SPDX-License-Identifier: MIT
#include "host/desktop_backend.h"

#include "app/core/settings/preference_keys.h"
#include "app/core/settings/preferences_store.h"
#include "host/wayland/wayland_backend.h"
#include "host/x11/x11_backend.h"

using namespace Qt::StringLiterals;

// Matches the platform name exactly and builds the one backend for it. Both kinds get the
// terminalWindowClasses preference as read at this moment; the Wayland one also gets two functions
// that reach into the preferences each time they are called.
std::unique_ptr<DesktopBackend> createDesktopBackend(const QString& platformName,
                                                     PreferencesStore& preferences)
{
    if (platformName == u"xcb")
        return std::make_unique<X11Backend>(preferences.value(prefs::terminalWindowClasses));
    if (platformName == u"wayland") {
        PortalRemoteDesktop::TokenStore tokens;
        tokens.load = [&preferences] {
            // A token that was never stored reads as an empty string, so the loader has no
            // separate "none" result.
            return preferences.value(prefs::remoteDesktopRestoreToken).value_or(QString());
        };
        tokens.save = [&preferences](const QString& token) {
            preferences.set(prefs::remoteDesktopRestoreToken, std::optional<QString>(token));
        };
        return std::make_unique<WaylandBackend>(std::move(tokens),
                                                preferences.value(prefs::terminalWindowClasses));
    }
    return nullptr;
}
