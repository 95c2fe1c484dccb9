// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/app_settings.h"
#include "halvark_theme/brightness.h"
#include "halvark_theme/desktop_color_scheme.h"
#include "halvark_theme/theme_controller.h"

#include <QDBusConnection>
#include <QObject>

class AppSettingsNotifier;
class QApplication;

// Shows the theme the user chose. "System" follows the desktop while the program runs: its
// colour-scheme preference from the XDG Settings portal, or, when no portal answers or it
// has no preference, the palette the desktop had at start. A change while windows are
// showing fades over 200 ms.
class ThemeSwitcher : public QObject {
    Q_OBJECT

public:
    static constexpr int kTransitionMs = 200;

    ThemeSwitcher(AppSettingsNotifier& settings, QApplication& app,
                  QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Applies the theme at once and starts following the setting and the desktop.
    void start();

    Brightness shownBrightness() const { return m_shown; }
    const DesktopColorScheme& desktop() const { return m_desktop; }

signals:
    // A different theme is showing now.
    void themeChanged();

private:
    void apply(bool fade);

    AppSettingsNotifier& m_settings;
    QApplication& m_app;
    ThemeController m_controller;
    DesktopColorScheme m_desktop;
    ThemeMode m_mode = ThemeMode::system;
    Brightness m_shown = Brightness::light;
    bool m_started = false;
};
