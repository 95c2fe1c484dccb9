// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/app_settings.h"
#include "halvark_theme/app_theme.h"
#include "halvark_theme/theme_settings.h"

#include <QPalette>
#include <QString>

#include <functional>
#include <optional>

class QGuiApplication;

// Holds the light and the dark theme and picks one for the user's theme mode.
//
// Qt 6.4 has no colour-scheme hint, so "system" follows the desktop's own palette: dark
// when its window colour is dark. Callers that know better (the XDG Settings portal, see
// DesktopColorScheme) pass the answer in.
class ThemeController {
public:
    using Applier = std::function<void(const QPalette&, const QString&)>;

    explicit ThemeController(const ThemeSettings& settings = {},
                             const QString& fontFamily = QString());

    static bool isDarkPalette(const QPalette& palette);
    static Brightness resolve(ThemeMode mode, bool systemIsDark);

    const AppTheme& theme(Brightness brightness) const;
    const AppTheme& themeFor(ThemeMode mode, bool systemIsDark) const;

    // Hands the chosen palette and style sheet to applier (QApplication::setPalette and
    // setStyleSheet in the shell; a recorder in tests).
    const AppTheme& apply(ThemeMode mode, bool systemIsDark, const Applier& applier) const;

    // Sets palette, font and, when app is a QApplication, its style sheet. Without
    // systemIsDark the desktop's palette decides; it is read before the first apply
    // replaces it and remembered for later calls.
    const AppTheme& applyTo(QGuiApplication& app, ThemeMode mode,
                            std::optional<bool> systemIsDark = std::nullopt);

    // The desktop's palette as it was before the first apply replaced it.
    const QPalette& systemPalette(const QGuiApplication& app);

private:
    AppTheme m_light;
    AppTheme m_dark;
    std::optional<QPalette> m_systemPalette;
};
