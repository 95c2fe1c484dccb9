// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command-line front end: the commands of cliCommands(), --help and --version.
// It needs no display; the caller has created a QCoreApplication.
// `arguments` includes the program name first, as QCoreApplication::arguments() does.
// Returns the process exit status.
int runCommandLine(const QStringList& arguments);

// The flag the autostart entry passes, so the program knows it was started at login.
inline const QString kLaunchedAtLoginFlag = QStringLiteral("--launched-at-login");

// What the desktop program is asked to do.
struct DesktopRequest {
    bool launchedAtLogin = false;
    // "settings [PAGE]": open Settings on this page (a PreferencesCategory value name).
    std::optional<QString> settingsPage;
    // "trigger [--transform ID]": what the palette's hotkey does (no id) or a transform's.
    bool trigger = false;
    std::optional<QString> transformId;
};

// The desktop program's part of the command line: no command at all (only the login flag,
// if anything), a well-formed "settings [PAGE]" or "trigger [--transform ID]". Anything
// else is the command line's, usage errors of those two included.
std::optional<DesktopRequest> desktopRequest(const QStringList& arguments);
