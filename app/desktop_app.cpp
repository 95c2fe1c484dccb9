// SPDX-License-Identifier: MIT
#include "app/desktop_app.h"

#include "app/app_controller.h"
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/state_container.h"
#include "app/services/platform/app_actions.h"
#include "app/services/platform/window_service.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/palette/palette_controller.h"
#include "app/ui/palette/palette_view.h"
#include "app/ui/palette/transform_argument_dialog.h"
#include "app/ui/screens/full_window_controller.h"
#include "app/ui/screens/full_window_view.h"
#include "app/ui/shell/main_window.h"
#include "app/ui/shell/theme_switcher.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/ai/pricing/pricing_catalog_source.h"
#include "halvark_core/ai/remote_endpoints.h"

#include <QApplication>
#include <QDesktopServices>

DesktopApp::DesktopApp(DesktopHost host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

DesktopApp::~DesktopApp()
{
    if (m_controller)
        m_controller->dispose();
    // The views refer to the screens' controllers, so the window goes before them.
    m_window.reset();
}

void DesktopApp::start()
{
    m_store = std::make_unique<PreferencesStore>(PreferencesStore::defaultFilePath());
    m_pricing = std::make_unique<PricingCatalog>();
    m_pricingSource = std::make_unique<PricingCatalogSource>(
        *m_pricing, PricingCatalogSource::defaultCacheFile(), remote_endpoints::pricingFeed());
    m_pricingSource->loadBundled();

    m_state = std::make_unique<StateContainer>();
    m_state->overridePreferencesStore(m_store.get());
    m_state->overridePricingCatalog(m_pricing.get());
    m_state->overridePricingCatalogSource(m_pricingSource.get());

    // The theme follows the setting and, for "system", the desktop's colour scheme.
    m_theme = std::make_unique<ThemeSwitcher>(m_state->appSettingsProvider(), *qApp);
    m_theme->start();

    // The window starts hidden in its full form; the controller shows it.
    m_window = std::make_unique<MainWindow>(*m_state);
    m_windowControl = m_host.createWindowControl ? m_host.createWindowControl(*m_window)
                                                 : std::make_unique<WidgetWindowControl>(*m_window);
    m_windowControl->setPaletteForm(false);
    m_windowControl->setSize(WindowService::kFullWindowSize);
    m_windowControl->centerOnPointerScreen();

    m_facilities.channels = m_host.channels;
    m_facilities.keystrokes = m_host.keystrokes;
    m_facilities.clipboardSequence = m_host.clipboardSequence;
    m_facilities.hotkeys = m_host.hotkeys;
    m_facilities.window = m_windowControl.get();
    m_facilities.screens = m_windowControl.get();
    m_state->overrideDesktopFacilities(&m_facilities);

    // The catalogue is refreshed in the background; runs use whatever is loaded.
    m_pricingSource->warmUp();

    m_palette =
        std::make_unique<PaletteController>(*m_state, [this](const TransformDefinition& transform) {
            return TransformArgumentDialog::ask(m_window.get(), transform.argumentHint,
                                                transform.argumentLabel, transform.name);
        });
    m_window->setPaletteScreen(new PaletteView(*m_palette));

    m_actions = std::make_unique<AppActions>(
        *m_state, [](const QUrl& url) { return QDesktopServices::openUrl(url); });
    auto askArgument = [this](const TransformDefinition& transform) {
        return TransformArgumentDialog::ask(m_window.get(), transform.argumentHint,
                                            transform.argumentLabel, transform.name);
    };
    m_sidebar = std::make_unique<FullWindowSidebar>(*m_state);
    m_fullWindow = std::make_unique<FullWindowController>(*m_state, *m_sidebar, askArgument);
    m_window->setFullWindowScreen(
        new FullWindowView(*m_state, *m_fullWindow, *m_sidebar, *m_actions));

    m_controller = std::make_unique<AppController>(*m_state, *m_actions);
    connect(m_window.get(), &MainWindow::focusGained, m_controller.get(),
            &AppController::onWindowFocusGained);
    connect(m_window.get(), &MainWindow::closeRequested, m_controller.get(),
            &AppController::onWindowCloseRequested);
    connect(m_window.get(), &MainWindow::resized, m_controller.get(),
            &AppController::onWindowResized);
    connect(m_controller.get(), &AppController::dialogsDismissRequested, m_window.get(),
            &MainWindow::dismissDialogs);
    connect(m_controller.get(), &AppController::quitRequested, this, &DesktopApp::quitRequested);
    m_controller->initialize();
}

void DesktopApp::showWindow()
{
    if (m_controller)
        m_controller->onShowRequested();
}
