// SPDX-License-Identifier: MIT
#include "host/hotkeys_command.h"

#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/services/platform/chord_label.h"
#include "app/services/platform/desktop_shortcuts.h"
#include "host/xdg/gnome_shortcuts.h"
#include "host/xdg/sway_shortcuts.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Binds or removes the program's hotkeys in the desktop's own shortcut settings from the command
// line. runHotkeysCommand checks the operands, then has sessionDesktopShortcuts choose the GNOME
// or sway implementation from the environment. What gets bound comes from storedShortcuts, which
// reads the saved settings. If the chosen desktop can't bind by itself, the command prints config
// lines to add by hand. The exit status is 0 when the work was done, 1 when it wasn't and 2 for
// wrong usage.
bool desktopIs(const QString& name)
{
    // The variable is a colon-separated list, so "ubuntu:GNOME" gives two entries and matches
    // GNOME. Entries are compared whole, ignoring case.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    return desktops.contains(name, Qt::CaseInsensitive);
}

QList<DesktopShortcut> storedShortcuts()
{
    // Declared before the two notifiers built on it, so it is destroyed after them.
    PreferencesStore store(PreferencesStore::defaultFilePath());
    const AppSettingsNotifier settings(store);
    const TransformHotkeysNotifier transforms(store);
    return desktopShortcutsFor(settings.value().hotkey, transforms.value());
}

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

} // namespace

std::unique_ptr<DesktopShortcuts> sessionDesktopShortcuts(const QString& program)
{
    if (desktopIs(u"GNOME"_s) && GnomeShortcuts::available())
        return std::make_unique<GnomeShortcuts>(program);
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK") || desktopIs(u"sway"_s))
        return std::make_unique<SwayShortcuts>(program);
    return nullptr;
}

int runHotkeysCommand(const QStringList& operands)
{
    // value(0) gives an empty string when there are no operands, where at(0) would be out of
    // range.
    const QString action = operands.value(0);
    if (operands.size() != 1 || (action != u"bind" && action != u"unbind")) {
        print(stderr, u"Quellor_Text: use 'hotkeys bind' or 'hotkeys unbind'"_s);
        return 2;
    }
    const QString program = QCoreApplication::applicationFilePath();
    const std::unique_ptr<DesktopShortcuts> desktop = sessionDesktopShortcuts(program);
    if (!desktop) {
        print(stderr, u"This desktop gives programs no way to add keyboard shortcuts; bind "
                      u"`Quellor_Text trigger` (or `Quellor_Text trigger --transform ID`) to a "
                      u"key in its keyboard settings."_s);
        return 1;
    }
    if (!desktop->canBind()) {
        if (action == u"unbind") {
            print(stderr, u"sway binds keys only in its config: remove the lines with "
                          u"\"exec %1\" from it."_s.arg(program));
            return 1;
        }
        print(stderr, u"sway binds keys only in its config; nothing was bound. Add these "
                      u"lines to ~/.config/sway/config, then reload sway:"_s);
        // Only the config lines go to stdout and the explanation goes to stderr, so redirected
        // output holds nothing but the lines.
        for (const QString& line : desktop->configLines(storedShortcuts()))
            print(stdout, line);
        return 1;
    }
    if (action == u"unbind") {
        // Counted before unbind(), since the message reports how many were there to remove.
        const qsizetype count = desktop->bound().size();
        if (const std::optional<QString> error = desktop->unbind()) {
            print(stderr, *error + u'.');
            return 1;
        }
        print(stdout,
              u"Removed %1 of Quellor Text's shortcuts %2."_s.arg(count).arg(desktop->place()));
        return 0;
    }
    const QList<DesktopShortcut> shortcuts = storedShortcuts();
    if (const std::optional<QString> error = desktop->bind(shortcuts)) {
        print(stderr, *error + u"; nothing was bound."_s);
        return 1;
    }
    for (const DesktopShortcut& shortcut : shortcuts) {
        // One arg() call fills all four places in a single pass, so a "%1" inside a value isn't
        // taken for a placeholder.
        print(stdout, u"%1 (%2): %3, bound %4"_s.arg(
                          describeChord(shortcut.chord), desktop->chordText(shortcut.chord),
                          shortcut.arguments.join(u' '), desktop->place()));
    }
    return 0;
}
