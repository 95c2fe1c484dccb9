// SPDX-License-Identifier: MIT
// Renders the palette (idle and streaming, light and dark), the full window, and the
// first-use dialogs (welcome, the hotkey's accessibility dialog, launch at login, the
// update notice and check) into PNG files for the documentation, with a local provider
// and a releases site answering on the loopback network.
//
//   make_screenshots OUTPUT_FOLDER        (QT_QPA_PLATFORM=offscreen works)

#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/system_status_notifiers.h"
#include "app/services/platform/app_actions.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/onboarding/accessibility_required_dialog.h"
#include "app/ui/onboarding/launch_at_login_prompt.h"
#include "app/ui/onboarding/onboarding_dialog.h"
#include "app/ui/palette/palette_controller.h"
#include "app/ui/palette/palette_view.h"
#include "app/ui/screens/full_window_controller.h"
#include "app/ui/screens/full_window_view.h"
#include "app/ui/updates/update_banner.h"
#include "app/ui/updates/update_check_flow.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/ai/pricing/pricing_catalog_source.h"
#include "halvark_theme/inter_font.h"
#include "halvark_theme/theme_controller.h"
#include "halvark_updates/update_scheduler.h"
#include "halvark_updates/update_service.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_provider.h"
#include "tests/support/memory_key_store.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString kSelection =
    u"hey, thanks for the draft!! i'll look it over tonight and get u my notes by tmrw "
    u"morning, sorry for the wait"_s;

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <typename T>
void awaitReady(QFuture<T> future)
{
    QElapsedTimer wait;
    wait.start();
    while (!future.isFinished() && wait.elapsed() < 20000)
        settle(10);
}

bool save(QWidget& widget, const QString& path)
{
    settle(50);
    const bool saved = widget.grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// The dialog of that name once it shows.
QDialog* shownDialog(const QString& objectName)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10000) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog && dialog->isVisible() && dialog->objectName() == objectName)
                return dialog;
        }
        settle(20);
    }
    return nullptr;
}

bool saveDialog(const QString& objectName, const QString& path)
{
    QDialog* dialog = shownDialog(objectName);
    if (!dialog) {
        std::fprintf(stderr, "no %s dialog showed\n", qPrintable(objectName));
        return false;
    }
    const bool saved = save(*dialog, path);
    dialog->reject();
    settle(50);
    return saved;
}

int indexOf(const PaletteController& palette, const QString& id)
{
    for (int i = 0; i < palette.transforms().size(); ++i) {
        if (palette.transforms().at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace

// The welcome, the dialogs around it, and the update notice and check.
bool firstUse(StateContainer& state, AppActions& actions, FakeHost& host, const QString& mode,
              const QDir& out)
{
    bool ok = true;
    QWidget window;
    window.resize(1000, 700);
    window.show();

    host.trusted = true;
    host.gaps = {};
    awaitReady(state.accessibilityStatusProvider().refresh());
    OnboardingDialog welcome(state, actions, &window);
    welcome.fitTo(window.size());
    welcome.show();
    settle(100);
    ok &= save(welcome, out.filePath(u"welcome-"_s + mode + u".png"_s));
    welcome.hide();

    // Pressed on a display without XTEST.
    host.trusted = false;
    awaitReady(state.accessibilityStatusProvider().refresh());
    showAccessibilityRequiredDialog(&window, state);
    ok &= saveDialog(u"accessibilityRequiredDialog"_s,
                     out.filePath(u"accessibility-required-"_s + mode + u".png"_s));
    host.trusted = true;

    showLaunchAtLoginPromptDialog(&window);
    ok &= saveDialog(u"launchAtLoginPrompt"_s,
                     out.filePath(u"launch-at-login-"_s + mode + u".png"_s));

    // The notice bar above the full window, as the program arranges them.
    UpdateScheduler& scheduler = state.updateSchedulerProvider();
    awaitReady(scheduler.runCheck());
    if (!scheduler.value()) {
        // Checked in the other theme's pass already: announce it again.
        state.preferencesStoreProvider().set(prefs::lastUpdateCheckAt, std::optional<qint64>());
        awaitReady(scheduler.runCheck());
    }
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new UpdateBanner(scheduler, actions));
    FullWindowSidebar sidebar(state);
    FullWindowController controller(state, sidebar);
    layout->addWidget(new FullWindowView(state, controller, sidebar, actions), 1);
    screen.resize(1000, 700);
    screen.show();
    ok &= save(screen, out.filePath(u"update-notice-"_s + mode + u".png"_s));
    screen.hide();

    runUpdateCheck(&window, state.updateServiceProvider(), {});
    ok &= saveDialog(u"updateResult"_s, out.filePath(u"update-available-"_s + mode + u".png"_s));
    return ok;
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: make_screenshots OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    QTemporaryDir home;
    PreferencesStore store(home.filePath(u"prefs.conf"_s));
    PricingCatalog pricing;
    PricingCatalogSource pricingSource(pricing, home.filePath(u"pricing.json"_s),
                                       u"http://127.0.0.1:9/api.json"_s);
    pricingSource.loadBundled();
    FakeHost host(&app);
    ScriptedKeystrokes keys;
    RecordingWindow window;
    FixedScreens screens;
    FakeHotkeyFacility hotkeys;
    DesktopFacilities facilities{host.library, &keys, nullptr, &hotkeys, &window, &screens};
    StateContainer state;
    state.overridePreferencesStore(&store);
    state.overrideDatabaseDirectory(home.filePath(u"data"_s));
    state.overridePricingCatalog(&pricing);
    state.overridePricingCatalogSource(&pricingSource);
    state.overrideApiKeyStore(std::make_unique<MemoryKeyStore>());
    state.overrideDesktopFacilities(&facilities);

    // A releases site with a newer version than ours.
    LoopbackHttpServer releases;
    releases.route("GET", "/quellor-text/latest.json", [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{200, {}, {R"({"version":"1.4.0"})"}};
    });
    UpdateConfig updates;
    updates.currentVersion = u"1.2.0"_s;
    updates.releasesBaseUrl = releases.baseUrl();
    state.overrideUpdateConfig(updates);

    // A local model that writes slowly enough to be caught mid-answer.
    LoopbackHttpServer server;
    FakeProvider ollama(server, FakeProvider::Protocol::ollama);
    const QString answer =
        u"Thank you for sending the draft. I will review it this evening and share my "
        u"notes with you tomorrow morning. I apologise for the delay."_s;
    QStringList words;
    for (const QString& word : answer.split(u' '))
        words.append(words.isEmpty() ? word : u' ' + word);
    ollama.answer({words, FakeProvider::Usage{40, 30}, 120, 150});
    state.modelConfigProvider().replace(ModelConfig::forProvider(AiProvider::ollama)
                                            .withModel(ModelTier::light, u"llama3.2"_s)
                                            .withModel(ModelTier::standard, u"llama3.2"_s)
                                            .withModel(ModelTier::advanced, u"llama3.3"_s)
                                            .withBaseUrl(ollama.baseUrl()));

    ThemeController theme(ThemeSettings{}, InterFont::family());
    AppActions actions(state);
    int failures = 0;
    for (const bool dark : {false, true}) {
        const QString mode = dark ? u"dark"_s : u"light"_s;
        theme.applyTo(app, dark ? ThemeMode::dark : ThemeMode::light, dark);

        PaletteController palette(state);
        PaletteView view(palette);
        view.resize(550, 450);
        view.show();
        state.appModeProvider().replace(AppMode::palette);
        state.capturedTextProvider().replace(kSelection);
        state.paletteShowRequestProvider().request();
        failures += !save(view, out.filePath(u"palette-"_s + mode + u"-idle.png"_s));

        palette.onSelect(indexOf(palette, u"tone.formal"_s));
        // Part of the answer has arrived: the preview is still streaming.
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 10000 &&
               (!palette.previewText() || palette.previewText()->size() < 60))
            settle(20);
        failures += !save(view, out.filePath(u"palette-"_s + mode + u"-streaming.png"_s));
        while (wait.elapsed() < 20000 && palette.isRunning())
            settle(50);
        palette.resetPreview();
        view.hide();

        state.appModeProvider().replace(AppMode::fullWindow);
        FullWindowSidebar sidebar(state);
        FullWindowController screen(state, sidebar);
        FullWindowView full(state, screen, sidebar, actions);
        full.resize(1000, 700);
        full.show();
        screen.setInputText(kSelection);
        emit screen.inputReplaced();
        screen.applyTransform(palette.transforms().at(indexOf(palette, u"tone.formal"_s)));
        QElapsedTimer running;
        running.start();
        settle(100);
        while (running.elapsed() < 20000 && screen.isRunning())
            settle(50);
        failures += !save(full, out.filePath(u"full-window-"_s + mode + u".png"_s));
        full.hide();

        failures += !firstUse(state, actions, host, mode, out);
    }
    return failures == 0 ? 0 : 1;
}
