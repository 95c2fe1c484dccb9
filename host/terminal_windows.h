// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// Terminal emulators take the paste chord with Shift (Ctrl+Shift+V): plain Ctrl+V reaches
// the program running inside. Both desktops tell a terminal by the names its window carries:
// WM_CLASS (instance and class) on X11, the app id on Wayland.
namespace terminal_windows {

// Window classes and app ids of common terminal emulators, lower case.
inline const QStringList& builtIn()
{
    static const QStringList names{
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("org.gnome.terminal"),
        QStringLiteral("konsole"),
        QStringLiteral("org.kde.konsole"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("com.gexperts.tilix"),
        QStringLiteral("alacritty"),
        QStringLiteral("kitty"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("wezterm"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
        QStringLiteral("lxterminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("sakura"),
        QStringLiteral("terminology"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("yakuake"),
        QStringLiteral("org.kde.yakuake"),
        QStringLiteral("foot"),
        QStringLiteral("footclient"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("deepin-terminal"),
        QStringLiteral("x-terminal-emulator"),
        QStringLiteral("kgx"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("ptyxis"),
        QStringLiteral("org.gnome.ptyxis"),
        QStringLiteral("io.elementary.terminal"),
        QStringLiteral("ghostty"),
        QStringLiteral("com.mitchellh.ghostty"),
        QStringLiteral("eterm"),
        QStringLiteral("aterm"),
        QStringLiteral("mlterm"),
    };
    return names;
}

// Whether a window with these names (WM_CLASS parts, or the app id) is a terminal: one of
// them is in the built-in list or in the user's extra names, ignoring case.
inline bool isTerminal(const QStringList& windowNames, const QStringList& extraNames)
{
    for (const QString& name : windowNames) {
        if (name.isEmpty())
            continue;
        if (builtIn().contains(name, Qt::CaseInsensitive) ||
            extraNames.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace terminal_windows
