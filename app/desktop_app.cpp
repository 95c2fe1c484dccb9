// SPDX-License-Identifier: MIT
#include "app/desktop_app.h"

#include "app/app_controller.h"
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/desktop_shortcut_binding.h"
#include "app/providers/state_container.h"
#include "app/services/platform/app_actions.h"
#include "app/services/platform/hotkey_service.h"
#include "app/services/platform/window_service.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/onboarding/accessibility_permission_card.h"
#include "app/ui/onboarding/accessibility_required_dialog.h"
#include "app/ui/onboarding/launch_at_login_prompt.h"
#include "app/ui/onboarding/onboarding_dialog.h"
#include "app/ui/palette/palette_controller.h"
#include "app/ui/palette/palette_view.h"
#include "app/ui/palette/transform_argument_dialog.h"
#include "app/ui/preferences/preferences_presenter.h"
#include "app/ui/screens/full_window_controller.h"
#include "app/ui/screens/full_window_view.h"
#include "app/ui/shell/main_window.h"
#include "app/ui/shell/theme_switcher.h"
#include "app/ui/updates/update_banner.h"
#include "app/ui/updates/update_check_flow.h"
#include "app_version.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/ai/pricing/pricing_catalog_source.h"
#include "halvark_core/ai/remote_endpoints.h"
#include "halvark_updates/update_config.h"
#include "halvark_updates/update_service.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QTimer>
#include <QVBoxLayout>

// Builds the desktop program's objects and connects them, then passes outside requests on to them.
// start() works from the bottom up: preferences and pricing go into the shared state, then come
// the theme, the hidden window and the desktop facilities, then the two screens and their dialogs,
// and last the controller, whose initialize() sets things going. trigger(), showWindow() and
// openSettings() forward to the controller or the actions and do nothing while those do not exist.
// The reference accessors in the header have no such check, so they need start() to have run.
DesktopApp::DesktopApp(DesktopHost host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

DesktopApp::~DesktopApp()
{
    // Null when start() never ran, and then there is nothing to dispose of.
    if (m_controller)
        m_controller->dispose();
    // Dialogs still open over the window close now, as Escape would, while the actions and
    // the controller waiting on them are alive.
    if (m_window) {
        // The search is recursive, so dialogs nested deeper in the window are found too. Rejecting
        // them finishes each one with a cancelled result instead of having it deleted while open.
        for (QDialog* dialog : m_window->findChildren<QDialog*>()) {
            if (!dialog->isHidden())
                dialog->reject();
        }
    }
    // The Settings window is a child of the main window, and the views refer to the screens'
    // controllers: Settings first, then the window, then the controllers.
    m_preferences.reset();
    // Without this explicit reset the window would outlive the controllers, because members are
    // destroyed in reverse order and m_window is declared before them.
    m_window.reset();
}

void DesktopApp::start()
{
    m_store = std::make_unique<PreferencesStore>(PreferencesStore::defaultFilePath());
    m_pricing = std::make_unique<PricingCatalog>();
    // Holds a reference to the catalogue, so the catalogue is created first and, being declared
    // first, destroyed last.
    m_pricingSource = std::make_unique<PricingCatalogSource>(
        *m_pricing, PricingCatalogSource::defaultCacheFile(), remote_endpoints::pricingFeed());
    m_pricingSource->loadBundled();

    m_state = std::make_unique<StateContainer>();
    // The container gets raw pointers and this class stays the owner. The overrides must precede
    // the first use of a provider that needs them, which is appSettingsProvider() for the theme
    // just below.
    m_state->overridePreferencesStore(m_store.get());
    m_state->overridePricingCatalog(m_pricing.get());
    m_state->overridePricingCatalogSource(m_pricingSource.get());
    m_state->overrideUpdateConfig(buildQuellorUpdateConfig(QStringLiteral(QUELLOR_TEXT_VERSION)));

    // The theme follows the setting and, for "system", the desktop's colour scheme.
    m_theme = std::make_unique<ThemeSwitcher>(m_state->appSettingsProvider(), *qApp);
    // Started before the window is created, so the widgets below are built with the theme already
    // running.
    m_theme->start();

    // The window starts hidden in its full form; the controller shows it.
    m_window = std::make_unique<MainWindow>(*m_state);
    // A factory that is set must return a control, because the result is used on the next line
    // without a check.
    m_windowControl = m_host.createWindowControl ? m_host.createWindowControl(*m_window)
                                                 : std::make_unique<WidgetWindowControl>(*m_window);
    // Form first, then size, then position: centring depends on the size the window has by then.
    m_windowControl->setPaletteForm(false);
    m_windowControl->setSize(WindowService::kFullWindowSize);
    m_windowControl->centerOnPointerScreen();

    m_facilities.channels = m_host.channels;
    m_facilities.keystrokes = m_host.keystrokes;
    m_facilities.clipboardSequence = m_host.clipboardSequence;
    m_facilities.clipboard = m_host.clipboard;
    m_facilities.primarySelection = m_host.primarySelection;
    m_facilities.notifications = m_host.notifications;
    m_facilities.hotkeys = m_host.hotkeys;
    m_facilities.desktopShortcuts = m_host.desktopShortcuts;
    m_facilities.trayAvailable = m_host.trayAvailable;
    m_facilities.runInBackground = m_host.runInBackground;
    // One control object fills both roles, window and screens.
    m_facilities.window = m_windowControl.get();
    m_facilities.screens = m_windowControl.get();
    // Passes the address of a member, not of a local. m_facilities is declared before m_state and
    // so is destroyed after it.
    m_state->overrideDesktopFacilities(&m_facilities);

    // The catalogue is refreshed in the background; runs use whatever is loaded.
    m_pricingSource->warmUp();

    // The palette asks for an argument in its own content, keeping the keyboard.
    m_palette =
        std::make_unique<PaletteController>(*m_state, [this](const TransformDefinition& transform) {
            // The controller is created before its view, which needs it, so the callback looks the
            // view up when it is called. With no view it answers at once with no argument, and the
            // caller is not left waiting.
            if (!m_paletteView)
                return QtFuture::makeReadyFuture(std::optional<QString>());
            return m_paletteView->askArgument(transform);
        });
    // m_paletteView is a QPointer and owns nothing; it turns null by itself when the view is
    // deleted, which the callback above tests.
    m_paletteView = new PaletteView(*m_palette);
    m_window->setPaletteScreen(m_paletteView);

    m_actions = std::make_unique<AppActions>(
        *m_state, [](const QUrl& url) { return QDesktopServices::openUrl(url); });
    // The full window asks in a separate dialog over the main window, unlike the palette.
    auto askArgument = [this](const TransformDefinition& transform) {
        return TransformArgumentDialog::ask(m_window.get(), transform.argumentHint,
                                            transform.argumentLabel, transform.name);
    };
    m_sidebar = std::make_unique<FullWindowSidebar>(*m_state);
    m_fullWindow = std::make_unique<FullWindowController>(*m_state, *m_sidebar, askArgument);
    // The update notice sits above the full window's own content.
    auto* fullScreen = new QWidget;
    // The layout belongs to fullScreen, and addWidget() makes the banner and the view its
    // children, so none of them needs deleting here.
    auto* fullLayout = new QVBoxLayout(fullScreen);
    fullLayout->setContentsMargins(0, 0, 0, 0);
    fullLayout->setSpacing(0);
    fullLayout->addWidget(new UpdateBanner(m_state->updateSchedulerProvider(), *m_actions));
    // Stretch 1 gives the view all the height the banner does not use.
    fullLayout->addWidget(new FullWindowView(*m_state, *m_fullWindow, *m_sidebar, *m_actions), 1);
    m_window->setFullWindowScreen(fullScreen);
    registerDialogs();

    // Without desktop shortcuts the binding stays empty, and the controller, the Settings pages
    // and the onboarding dialog each receive a null pointer.
    if (m_host.desktopShortcuts) {
        m_shortcutBinding = std::make_unique<DesktopShortcutBinding>(
            *m_host.desktopShortcuts, m_state->appSettingsProvider(),
            m_state->transformHotkeysProvider());
    }
    m_controller = std::make_unique<AppController>(*m_state, *m_actions);
    m_controller->setShortcutBinding(m_shortcutBinding.get());

    // Settings, drawn over the full window; the hotkey dialogs probe chords through the
    // controller's hotkey service, after the releases the recording flag caused.
    PreferencesServices services;
    services.state = m_state.get();
    // The hotkey service is looked up at each probe, not captured. Without one the probe returns a
    // finished future, so the asking dialog does not hang.
    services.probeHotkey = [this](const KeyChord& chord) {
        HotkeyService* hotkeys = m_controller ? m_controller->hotkeyService() : nullptr;
        return hotkeys ? hotkeys->probe(chord) : QtFuture::makeReadyFuture();
    };
    services.directUpdates = m_state->updateConfigProvider().isDirect();
    services.shortcutBinding = m_shortcutBinding.get();
    services.permissionCard = [this] {
        return new AccessibilityPermissionCard(m_state->accessibilityStatusProvider(),
                                               m_state->accessibilityServiceProvider(),
                                               &m_state->hotkeyAnswersProvider());
    };
    // The page factory captures its own copy of `services`, since the pages may be built long
    // after this function has returned. The pointers inside stay valid because the destructor
    // drops the presenter first.
    m_preferences = std::make_unique<PreferencesPresenter>(
        m_window.get(), m_state->appModeProvider(),
        [services] { return makePreferencesPages(services); });
    // Every "in Settings" hint of a failed run opens the page that mends it.
    auto openSettings = [this](PreferencesCategory page) {
        m_actions->openPreferences(page);
    };
    connect(m_palette.get(), &PaletteController::settingsRequested, this, openSettings);
    connect(m_fullWindow.get(), &FullWindowController::settingsRequested, this, openSettings);
    // Registered here and not in registerDialogs(), once m_preferences exists. It is the only
    // dialog with a second callback, which hands a request to the presenter's retarget().
    m_actions->setDialogPresenter(
        AppActions::Dialog::preferences,
        [this](const QVariant& request) { return m_preferences->present(request); },
        [this](const QVariant& request) { m_preferences->retarget(request); });
    connect(m_window.get(), &MainWindow::focusGained, m_controller.get(),
            &AppController::onWindowFocusGained);
    connect(m_window.get(), &MainWindow::closeRequested, m_controller.get(),
            &AppController::onWindowCloseRequested);
    connect(m_window.get(), &MainWindow::resized, m_controller.get(),
            &AppController::onWindowResized);
    connect(m_controller.get(), &AppController::dialogsDismissRequested, m_window.get(),
            &MainWindow::dismissDialogs);
    connect(m_controller.get(), &AppController::quitRequested, this, &DesktopApp::quitRequested);
    // Comes last: signals sent during initialize() already find their receivers, and dialogs it
    // asks for already have presenters.
    m_controller->initialize();
}

void DesktopApp::registerDialogs()
{
    // This runs before m_shortcutBinding is created. That works because the lambda reads the
    // member when the dialog opens; capturing the pointer's value here would fix it at null.
    m_actions->setDialogPresenter(AppActions::Dialog::onboarding, [this](const QVariant&) {
        return showOnboardingDialog(m_window.get(), *m_state, *m_actions, m_shortcutBinding.get());
    });
    m_actions->setDialogPresenter(
        AppActions::Dialog::accessibilityRequired, [this](const QVariant&) {
            return showAccessibilityRequiredDialog(m_window.get(), *m_state);
        });
    m_actions->setDialogPresenter(AppActions::Dialog::launchAtLoginPrompt, [this](const QVariant&) {
        return showLaunchAtLoginPromptDialog(m_window.get());
    });
    // A build that another channel updates has no update check to show.
    if (m_state->updateConfigProvider().isDirect()) {
        // The check's future carries no value, while a presenter must return a QVariant, so the
        // continuation supplies an empty one.
        m_actions->setDialogPresenter(AppActions::Dialog::updateCheck, [this](const QVariant&) {
            return runUpdateCheck(m_window.get(), m_state->updateServiceProvider(),
                                  [this] { m_actions->openChangelog(); })
                .then([] { return QVariant(); });
        });
    }
}

void DesktopApp::trigger(const QString& transformId)
{
    // A trigger that arrives before start() has made the controller is dropped, not queued.
    if (!m_controller)
        return;
    if (transformId.isEmpty())
        m_controller->onHotkey();
    else
        m_controller->onTriggerCommand(transformId);
}

void DesktopApp::openSettings(const QString& page)
{
    // The name is resolved now and the category captured by value, so the delayed call does not
    // depend on `page`.
    const PreferencesCategory category =
        preferences_category::fromValueName(page).value_or(PreferencesCategory::general);
    // With `this` as context the call is dropped if the app is destroyed first. m_actions is
    // tested when the timer fires, so a request made just before start() still works.
    QTimer::singleShot(0, this, [this, category] {
        if (m_actions)
            m_actions->openPreferences(category);
    });
}

void DesktopApp::showWindow()
{
    // Only passes the request on; how the window appears is the controller's decision.
    if (m_controller)
        m_controller->onShowRequested();
}
