// SPDX-License-Identifier: MIT
#include "halvark_theme/theme_controller.h"

#include "halvark_theme/current_theme.h"

#include <QGuiApplication>
#include <QMetaObject>

ThemeController::ThemeController(const ThemeSettings& settings, const QString& fontFamily)
    : m_light(AppTheme::buildTheme(Brightness::light, settings, fontFamily))
    , m_dark(AppTheme::buildTheme(Brightness::dark, settings, fontFamily))
{
}

bool ThemeController::isDarkPalette(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

Brightness ThemeController::resolve(ThemeMode mode, bool systemIsDark)
{
    switch (mode) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        break;
    }
    return systemIsDark ? Brightness::dark : Brightness::light;
}

const AppTheme& ThemeController::theme(Brightness brightness) const
{
    return brightness == Brightness::dark ? m_dark : m_light;
}

const AppTheme& ThemeController::themeFor(ThemeMode mode, bool systemIsDark) const
{
    return theme(resolve(mode, systemIsDark));
}

const AppTheme& ThemeController::apply(ThemeMode mode, bool systemIsDark,
                                       const Applier& applier) const
{
    const AppTheme& chosen = themeFor(mode, systemIsDark);
    CurrentTheme::set(chosen);
    if (applier)
        applier(chosen.palette(), chosen.styleSheet());
    return chosen;
}

const QPalette& ThemeController::systemPalette(const QGuiApplication&)
{
    if (!m_systemPalette)
        m_systemPalette = QGuiApplication::palette();
    return *m_systemPalette;
}

const AppTheme& ThemeController::applyTo(QGuiApplication& app, ThemeMode mode,
                                         std::optional<bool> systemIsDark)
{
    const bool dark = systemIsDark.value_or(isDarkPalette(systemPalette(app)));
    const AppTheme& chosen = themeFor(mode, dark);
    // Before the palette: its change repaints every widget, icons included.
    CurrentTheme::set(chosen);
    QGuiApplication::setFont(chosen.font());
    // The palette before the style sheet: restyling a widget keeps the palette it has then
    // under the sheet's colours, so a sheet applied over the old palette would leave every
    // colour it does not name (text, fields, views) in the old theme.
    QGuiApplication::setPalette(chosen.palette());
    // styleSheet is a property of QApplication; going through the meta-object keeps this
    // library free of QtWidgets.
    const bool hasStyleSheet = app.metaObject()->indexOfProperty("styleSheet") >= 0;
    if (hasStyleSheet)
        app.setProperty("styleSheet", chosen.styleSheet());
    return chosen;
}
