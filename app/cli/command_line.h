// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// The command-line front end: the commands of cliCommands(), --help and --version.
// It needs no display; the caller has created a QCoreApplication.
// `arguments` includes the program name first, as QCoreApplication::arguments() does.
// Returns the process exit status.
int runCommandLine(const QStringList& arguments);

// The flag the autostart entry passes, so the program knows it was started at login.
inline const QString kLaunchedAtLoginFlag = QStringLiteral("--launched-at-login");

// True when no command is given (only the login flag, if anything): start the desktop app.
bool wantsDesktopApp(const QStringList& arguments);
