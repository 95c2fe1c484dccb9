// SPDX-License-Identifier: MIT
#include "app/ui/shell/theme_switcher.h"

#include "app/providers/app_settings_notifier.h"
#include "app/ui/shell/theme_cross_fade.h"
#include "halvark_theme/inter_font.h"

#include <QApplication>

// Turns the theme mode from the settings and the desktop's dark preference into one applied theme.
// `start()` applies it once without a fade, then listens to both sources. Either signal ends in
// `apply(true)`, which resolves the brightness, restyles the application and remembers what is
// shown.
ThemeSwitcher::ThemeSwitcher(AppSettingsNotifier& settings, QApplication& app, QDBusConnection bus,
                             QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_app(app)
    , m_controller(ThemeSettings{}, InterFont::family())
    , m_desktop(std::move(bus))
{
}

void ThemeSwitcher::start()
{
    if (m_started)
        return;
    m_started = true;
    m_mode = m_settings.value().themeMode;
    apply(false);
    connect(&m_settings, &StateHolder::changed, this, [this] {
        if (m_settings.value().themeMode == m_mode)
            return;
        m_mode = m_settings.value().themeMode;
        apply(true);
    });
    // The portal answers after the event loop runs; until then the palette decides.
    connect(&m_desktop, &DesktopColorScheme::changed, this, [this] { apply(true); });
    m_desktop.start();
}

void ThemeSwitcher::apply(bool fade)
{
    const Brightness next = ThemeController::resolve(
        m_mode, m_desktop.prefersDark().value_or(
                    ThemeController::isDarkPalette(m_controller.systemPalette(m_app))));
    // Only later changes may stop here. `m_shown` starts as light before anything is applied, so
    // the first call passes false; otherwise a light theme would never be set.
    if (fade && next == m_shown)
        return;
    auto change = [this] {
        m_controller.applyTo(m_app, m_mode, m_desktop.prefersDark());
    };
    if (fade)
        ThemeCrossFade::run(change, kTransitionMs);
    else
        change();
    m_shown = next;
    emit themeChanged();
}
