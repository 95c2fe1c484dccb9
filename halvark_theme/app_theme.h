// SPDX-License-Identifier: MIT
#pragma once

#include "app/providers/simple_holders.h"
#include "halvark_theme/app_colors.h"
#include "halvark_theme/brightness.h"
#include "halvark_theme/color_scheme.h"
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

    // The theme the application shows now, as the theme controller last applied it (the
    // light theme before that). Widgets that paint by hand read their colours here at paint
    // time, as styled widgets read the application's palette.
    static const AppTheme& current();
    static void makeCurrent(const AppTheme& theme);

    Brightness brightness() const { return scheme.brightness; }
    QPalette palette() const;
    // The application's default font: body medium in the theme's family.
    QFont font() const;
    QString styleSheet() const;
};
