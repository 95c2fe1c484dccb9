// SPDX-License-Identifier: MIT
#include "app/services/platform/tray_menu.h"

using namespace Qt::StringLiterals;

namespace {

// Builds the tray menu and its tooltip from a state value alone, so equal states give equal menus.
// Entries are appended in display order, and the state's flags decide which optional ones appear.
// The keys are the link to TrayService::activate(), which compares them literally, so a renamed
// key must change there too.
TrayMenuEntry entry(const QString& key, const QString& label)
{
    return {key, label, TrayMenuEntry::Kind::normal, false};
}

TrayMenuEntry separator()
{
    return {{}, {}, TrayMenuEntry::Kind::separator, false};
}

// The menu and the tooltip share this test, so they announce an update together or not at all.
bool updateKnown(const TrayMenuState& state)
{
    return state.showUpdateItems && state.availableVersion.has_value();
}

} // namespace

QList<TrayMenuEntry> buildTrayMenu(const TrayMenuState& state)
{
    // With no flags set the list has 9 entries, separators included; with every option on and a
    // version known it has 13.
    QList<TrayMenuEntry> menu;
    if (updateKnown(state)) {
        // A version of "1.2" reads "Update available (1.2)…". The optional may be dereferenced
        // because updateKnown() has checked it.
        menu.append(entry(u"update_available"_s,
                          u"Update available ("_s + *state.availableVersion + u")…"_s));
        menu.append(separator());
    }
    menu.append(entry(u"open"_s, u"Open Quellor Text"_s));
    menu.append(separator());
    menu.append(entry(u"settings"_s, u"Settings…"_s));
    if (state.showUpdateItems)
        menu.append(entry(u"check_updates"_s, u"Check for Updates…"_s));
    if (state.launchAtLoginSupported) {
        menu.append({u"launch_at_login"_s, u"Launch at Login"_s, TrayMenuEntry::Kind::checkbox,
                     state.launchAtLoginChecked});
    }
    menu.append(separator());
    menu.append(entry(u"docs"_s, u"Documentation"_s));
    menu.append(entry(u"welcome"_s, u"Welcome to Quellor Text"_s));
    menu.append(entry(u"about"_s, u"About Quellor Text"_s));
    menu.append(separator());
    menu.append(entry(u"quit"_s, u"Quit Quellor Text"_s));
    return menu;
}

QString trayTooltip(const TrayMenuState& state)
{
    return updateKnown(state) ? u"Quellor Text — update available"_s : u"Quellor Text"_s;
}
