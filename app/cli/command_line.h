#pragma once

#include <QStringList>

// The command-line front end: `list`, `search QUERY`, `transform ID`, --help and
// --version. It needs no display; the caller has created a QCoreApplication.
// `arguments` includes the program name first, as QCoreApplication::arguments() does.
// Returns the process exit status.
int runCommandLine(const QStringList& arguments);
