// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The Inter typeface, embedded in the library when the build machine had it.
class InterFont {
public:
    // True when the font files were compiled into the library.
    static bool isEmbedded();
    // The embedded font files, as resource paths.
    static QStringList resourcePaths();
    // Registers the embedded files with the font database once (needs a QGuiApplication)
    // and answers the family to use: "Inter" when it is available, embedded or installed,
    // otherwise the system's general sans font.
    static QString family();
};
