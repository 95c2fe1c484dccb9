// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_theme/app_colors.h"
#include "halvark_theme/brightness.h"
#include "halvark_theme/color_scheme.h"
#include "halvark_theme/theme_settings.h"
#include "halvark_theme/type_scale.h"

#include <QFont>
#include <QPalette>
#include <QString>

// One complete theme: the scheme's roles, the status colours and the type scale, plus
// what Qt consumes of them (a palette, the default font and one style sheet).
struct AppTheme {
    ColorScheme scheme;
    AppColors appColors;
    TypeScale typeScale;
    QString fontFamily;

    // Both brightnesses come from the same seed; only the tones differ. The font family
    // defaults to InterFont::family() (which falls back to the system sans font).
    static AppTheme buildTheme(Brightness brightness, const ThemeSettings& settings = {},
                               const QString& fontFamily = QString());

    Brightness brightness() const { return scheme.brightness; }
    QPalette palette() const;
    // The application's default font: body medium in the theme's family.
    QFont font() const;
    QString styleSheet() const;
};
