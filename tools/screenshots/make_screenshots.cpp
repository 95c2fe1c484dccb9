// SPDX-License-Identifier: MIT
// Renders the palette (idle, streaming, no match, a failed run, a transform's question),
// the full window (a result, a failed run), the Settings pages and the first-use dialogs
// (welcome, the hotkey's accessibility dialog, launch at login, the update notice and
// check), light and dark, into PNG files for the documentation, with a local provider and a
// releases site answering on the loopback network.
//
//   make_screenshots OUTPUT_FOLDER        (QT_QPA_PLATFORM=offscreen works)

#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/desktop_shortcut_binding.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/system_status_notifiers.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/services/platform/app_actions.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/onboarding/accessibility_permission_card.h"
#include "app/ui/onboarding/accessibility_required_dialog.h"
#include "app/ui/onboarding/launch_at_login_prompt.h"
#include "app/ui/onboarding/onboarding_dialog.h"
#include "app/ui/palette/palette_argument_prompt.h"
#include "app/ui/palette/palette_controller.h"
#include "app/ui/palette/palette_view.h"
#include "app/ui/preferences/preferences_presenter.h"
#include "app/ui/screens/full_window_controller.h"
#include "app/ui/screens/full_window_view.h"
#include "app/ui/updates/update_banner.h"
#include "app/ui/updates/update_check_flow.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/ai/pricing/pricing_catalog_source.h"
#include "halvark_core/usage/usage_recorder.h"
#include "halvark_theme/inter_font.h"
#include "halvark_theme/theme_controller.h"
#include "halvark_updates/update_scheduler.h"
#include "halvark_updates/update_service.h"
#include "host/xdg/gnome_shortcuts.h"
#include "host/xdg/sway_shortcuts.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_provider.h"
#include "tests/support/memory_key_store.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString kSelection =
    u"hey, thanks for the draft!! i'll look it over tonight and get u my notes by tmrw "
    u"morning, sorry for the wait"_s;

// Keeps handling Qt events for the given time, so that timers, network replies and repaints go on;
// a plain sleep would hold them all up. A slow event handler can make it take longer than asked.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Polls instead of calling waitForFinished, because work that needs this thread's event loop could
// not finish while the thread is blocked. After 20 s it returns without a word, and the caller
// goes on with whatever state there is.
template <typename T>
void awaitReady(QFuture<T> future)
{
    QElapsedTimer wait;
    wait.start();
    while (!future.isFinished() && wait.elapsed() < 20000)
        settle(10);
}

// The short wait lets pending layout and paint events through before the widget is drawn. A
// failure is reported and returned, and the callers count it and carry on with the next picture.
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
        // allWidgets lists hidden widgets too, so the visibility test keeps out a closed dialog of
        // the same name that has not been deleted yet.
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog && dialog->isVisible() && dialog->objectName() == objectName)
                return dialog;
        }
        settle(20);
    }
    return nullptr;
}

// The position in the palette's current list, as onSelect takes it, or -1 when no transform has
// the id. Callers look it up again for each use instead of keeping it across searches.
int indexOf(const PaletteController& palette, const QString& id)
{
    for (int i = 0; i < palette.transforms().size(); ++i) {
        if (palette.transforms().at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace

// The welcome, the dialogs around it, and the update notice and check, each drawn over
// the full window as the program shows them.
bool firstUse(StateContainer& state, AppActions& actions, FakeHost& host, const QString& mode,
              const QDir& out)
{
    // Gathered with &=, which still evaluates its right side, so one failed picture does not keep
    // the later ones from being taken.
    bool ok = true;
    // The notice bar above the full window, as the program arranges them.
    UpdateScheduler& scheduler = state.updateSchedulerProvider();
    // The check has to end before value() is read, and the banner below is built after that, when
    // there is an update to announce.
    awaitReady(scheduler.runCheck());
    if (!scheduler.value()) {
        // Checked in the other theme's pass already: announce it again.
        state.preferencesStoreProvider().set(prefs::lastUpdateCheckAt, std::optional<qint64>());
        awaitReady(scheduler.runCheck());
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* banner = new UpdateBanner(scheduler, actions);
    // The layout hands the banner and the full window view to window, which deletes them when it
    // goes out of scope.
    layout->addWidget(banner);
    FullWindowSidebar sidebar(state);
    FullWindowController controller(state, sidebar);
    layout->addWidget(new FullWindowView(state, controller, sidebar, actions), 1);
    window.resize(1000, 700);
    window.show();
    ok &= save(window, out.filePath(u"update-notice-"_s + mode + u".png"_s));
    // Hidden after its own picture, so that the dialogs are shown over the plain full window.
    banner->hide();

    // Each dialog over the window, then alone.
    auto shoot = [&](const QString& objectName, const QString& name) {
        // Expects the dialog to have been opened just before. The picture is of the window, not of
        // the dialog alone, and the dialog is then rejected so that it is gone from the next one.
        // If none shows within 10 s, the shot counts as failed.
        QDialog* dialog = shownDialog(objectName);
        if (!dialog) {
            std::fprintf(stderr, "no %s dialog showed\n", qPrintable(objectName));
            return false;
        }
        settle(150);
        const bool saved = save(window, out.filePath(name + u"-"_s + mode + u".png"_s));
        dialog->reject();
        settle(50);
        return saved;
    };

    host.trusted = true;
    host.gaps = {};
    // Changing the fake host does not reach the status by itself; the refresh is awaited so that
    // the dialog opens with the new answer.
    awaitReady(state.accessibilityStatusProvider().refresh());
    // This returns while the dialog is still open, as do the calls below, so shoot() can find it,
    // draw it and close it.
    showOnboardingDialog(&window, state, actions);
    ok &= shoot(u"onboardingDialog"_s, u"welcome"_s);

    // Pressed on a display without XTEST.
    host.trusted = false;
    awaitReady(state.accessibilityStatusProvider().refresh());
    showAccessibilityRequiredDialog(&window, state);
    ok &= shoot(u"accessibilityRequiredDialog"_s, u"accessibility-required"_s);
    // Put back for the dialogs that follow and for the next theme's pass in main, which shares
    // this host.
    host.trusted = true;
    awaitReady(state.accessibilityStatusProvider().refresh());

    showLaunchAtLoginPromptDialog(&window);
    ok &= shoot(u"launchAtLoginPrompt"_s, u"launch-at-login"_s);

    // The loopback releases site offers 1.4.0 against the configured 1.2.0, so the result is the
    // dialog for an available update.
    runUpdateCheck(&window, state.updateServiceProvider(), {});
    ok &= shoot(u"updateResult"_s, u"update-available"_s);
    return ok;
}

// Sets up one state with fake services and sample data, then takes every picture once in light and
// once in dark. Returns 2 without an output folder, 1 when a picture failed and 0 otherwise.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: make_screenshots OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    // Preferences, prices, the database and the glossary all live in this folder, which is removed
    // at exit, so the pictures do not depend on the settings of whoever runs the tool.
    QTemporaryDir home;
    PreferencesStore store(home.filePath(u"prefs.conf"_s));
    PricingCatalog pricing;
    PricingCatalogSource pricingSource(pricing, home.filePath(u"pricing.json"_s),
                                       u"http://127.0.0.1:9/api.json"_s);
    // The prices come from the bundled list; the source's address is on the loopback interface, so
    // it cannot reach an outside site.
    pricingSource.loadBundled();
    FakeHost host(&app);
    ScriptedKeystrokes keys;
    RecordingWindow window;
    FixedScreens screens;
    FakeHotkeyFacility hotkeys;
    // Holds plain pointers to the fakes above. They are declared before the state, and so are the
    // store and the prices, so they outlive it when main returns.
    DesktopFacilities facilities{host.library, &keys, nullptr, &hotkeys, &window, &screens};
    StateContainer state;
    // The overrides are all in place before the first provider is asked for below, so none is
    // built on the real store, keys or desktop.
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
    // split drops the spaces, so each word after the first gets its own back: "Thank", " you", "
    // for". Joined together, the pieces give the answer exactly.
    for (const QString& word : answer.split(u' '))
        words.append(words.isEmpty() ? word : u' ' + word);
    const FakeProvider::Answer writing{words, FakeProvider::Usage{40, 30}, 120, 150};
    // What a local server says when the model was never pulled.
    FakeProvider::Answer missingModel;
    missingModel.rawBody =
        QByteArray(R"({"error":"model 'llama3.2' not found, try pulling it first"})");
    missingModel.status = 404;
    missingModel.contentType = "application/json";
    // The answer in force until it is swapped. The error pictures switch to missingModel just
    // before a run and back to writing right after, so later runs stream again.
    ollama.answer(writing);
    state.modelConfigProvider().replace(ModelConfig::forProvider(AiProvider::ollama)
                                            .withModel(ModelTier::light, u"llama3.2"_s)
                                            .withModel(ModelTier::standard, u"llama3.2"_s)
                                            .withModel(ModelTier::advanced, u"llama3.3"_s)
                                            .withBaseUrl(ollama.baseUrl()));

    // What a user who has been at it for a while has set up.
    QFile glossary(home.filePath(u"glossary.md"_s));
    if (glossary.open(QIODevice::WriteOnly))
        glossary.write("# Glossary\n\n- **palette**: the floating list of transforms\n");
    // Closed before a preset is given the path, so that the text is on disk when the file is
    // looked at.
    glossary.close();
    state.customPresetsProvider().add(
        u"Rewrite in my voice"_s,
        u"Rewrite the text in a warm, first-person voice, keeping the meaning and any lists "
        u"intact. Prefer short sentences and plain words; never add a greeting or sign-off."_s,
        std::nullopt, ModelTier::standard);
    state.customPresetsProvider().add(u"House style"_s,
                                      u"Apply the glossary's terms and our style guide."_s,
                                      glossary.fileName(), ModelTier::advanced);
    // moved-away.md is not created anywhere, so this preset shows how the Transforms page treats a
    // missing file, next to one whose file exists.
    state.customPresetsProvider().add(u"Release notes"_s,
                                      u"Turn these commit messages into release notes."_s,
                                      home.filePath(u"moved-away.md"_s), ModelTier::light);
    state.appSettingsProvider().setTranslationLanguages({u"de"_s, u"ja"_s, u"es"_s, u"fr"_s});
    // A few weeks of AI use with a paid provider, for the Usage page.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The ages are counted back from now, so the entries stay within the last 25 days whenever the
    // tool runs. The costs are given here, not worked out from the token counts; together they
    // come to 0.5196.
    const struct {
        int daysAgo;
        const char16_t* model;
        const char16_t* task;
        qint64 in, out;
        double cost;
    } used[] = {
        {0, u"gpt-4o-mini", u"write.grammar", 1840, 1620, 0.0012},
        {1, u"gpt-4o", u"tone.formal", 12400, 9800, 0.129},
        {3, u"gpt-4o", u"write.rewrite", 8300, 7100, 0.092},
        {6, u"gpt-4o-mini", u"write.grammar", 22100, 20400, 0.0156},
        {12, u"o3", u"custom.house-style", 41000, 18000, 0.226},
        {25, u"gpt-4o", u"tone.formal", 5100, 4300, 0.0558},
    };
    // Each record is waited for before the next, so all six are stored before the Usage page is
    // opened.
    for (const auto& event : used)
        state.usageRecorderProvider()
            .record({now.addDays(-event.daysAgo),
                     AiProvider::openai,
                     QString::fromUtf16(event.model),
                     event.in,
                     event.out,
                     event.cost,
                     QString::fromUtf16(event.task),
                     {}})
            .waitForFinished();
    // Two hotkeys, one of them skipping the preview, so that the Hotkeys page and the desktop
    // bindings further down have something to list.
    TransformHotkey upper;
    upper.transformId = u"case.upper"_s;
    upper.hotKey =
        KeyChord::create(KeyboardKey::logical(Qt::Key_U), QStringList{u"control"_s, u"alt"_s});
    upper.skipPreview = true;
    state.transformHotkeysProvider().setFor(upper);
    TransformHotkey formal;
    formal.transformId = u"tone.formal"_s;
    formal.hotKey = KeyChord::create(KeyboardKey::logical(Qt::Key_F),
                                     QStringList{u"control"_s, u"alt"_s, u"shift"_s});
    state.transformHotkeysProvider().setFor(formal);

    ThemeController theme(ThemeSettings{}, InterFont::family());
    AppActions actions(state);
    int failures = 0;
    // The views are built anew in each pass, after the theme is applied, but the state is shared.
    // What the light pass leaves behind, such as the time of the update check, is still there in
    // the dark one.
    for (const bool dark : {false, true}) {
        const QString mode = dark ? u"dark"_s : u"light"_s;
        theme.applyTo(app, dark ? ThemeMode::dark : ThemeMode::light, dark);

        PaletteController palette(state);
        PaletteView view(palette);
        view.resize(550, 450);
        view.show();
        state.appModeProvider().replace(AppMode::palette);
        state.capturedTextProvider().replace(kSelection);
        // Requested last, so that the mode and the captured text are already in place for whatever
        // answers the request.
        state.paletteShowRequestProvider().request();
        failures += !save(view, out.filePath(u"palette-"_s + mode + u"-idle.png"_s));

        palette.onSelect(indexOf(palette, u"tone.formal"_s));
        // Part of the answer has arrived: the preview is still streaming.
        QElapsedTimer wait;
        wait.start();
        // The answer is 135 characters in 25 words. The preview has 54 after "this" and 62 after "
        // evening", so the limit of 60 is passed at the twelfth word, with about half still to
        // come. After 10 s the picture is taken regardless.
        while (wait.elapsed() < 10000 &&
               (!palette.previewText() || palette.previewText()->size() < 60))
            settle(20);
        failures += !save(view, out.filePath(u"palette-"_s + mode + u"-streaming.png"_s));
        // The run must end before the preview is reset and the next one begins. The clock still
        // counts from the start of this run, so the 20 s include the wait above.
        while (wait.elapsed() < 20000 && palette.isRunning())
            settle(50);
        palette.resetPreview();

        view.searchField()->setText(u"zebra stripes"_s);
        // setText does not emit textEdited, which is kept for typing, so the controller is told of
        // the new text directly.
        palette.onSearchChanged(view.searchField()->text());
        failures += !save(view, out.filePath(u"palette-"_s + mode + u"-no-match.png"_s));
        view.searchField()->setText(u"formal"_s);
        palette.onSearchChanged(view.searchField()->text());

        // Swapped before the transform is selected, so that the request meets the 404. The loop
        // below still uses the first clock: if the streaming run took 4 s, up to 26 s are left
        // here.
        ollama.answer(missingModel);
        palette.onSelect(indexOf(palette, u"tone.formal"_s));
        while (wait.elapsed() < 30000 && palette.isRunning())
            settle(20);
        failures += !save(view, out.filePath(u"palette-"_s + mode + u"-error.png"_s));
        ollama.answer(writing);
        // Clears the search and the error, so that the next picture starts from the full list.
        view.searchField()->clear();
        palette.onSearchChanged(QString());
        palette.resetPreview();

        // A transform that asks first: its question in place of the list.
        QFuture<std::optional<QString>> asked =
            view.askArgument(palette.transforms().at(indexOf(palette, u"custom.instruction"_s)));
        view.argumentPrompt()->textField()->setPlainText(
            u"Make it formal\nand keep it under two sentences"_s);
        failures += !save(view, out.filePath(u"palette-"_s + mode + u"-argument.png"_s));
        // Ends the question without an answer, so no transform runs on it; the short wait lets the
        // view handle the cancellation before it is hidden.
        asked.cancel();
        settle(20);
        view.hide();

        state.appModeProvider().replace(AppMode::fullWindow);
        FullWindowSidebar sidebar(state);
        FullWindowController screen(state, sidebar);
        FullWindowView full(state, screen, sidebar, actions);
        full.resize(1000, 700);
        full.show();
        screen.replaceInputText(kSelection);
        // A copy, since the same transform is applied again for the error picture at the end of
        // the pass.
        const TransformDefinition formal =
            palette.transforms().at(indexOf(palette, u"tone.formal"_s));
        screen.applyTransform(formal);
        QElapsedTimer running;
        running.start();
        // Gives the run time to start. If isRunning() were asked too early, the loop could end at
        // once and the picture would lack the result.
        settle(100);
        while (running.elapsed() < 20000 && screen.isRunning())
            settle(50);
        failures += !save(full, out.filePath(u"full-window-"_s + mode + u".png"_s));

        // Settings over the full window, on each of its built pages.
        PreferencesServices services;
        services.state = &state;
        services.directUpdates = true;
        // A function that makes the card, not a finished card: a widget has one parent, while
        // these services are copied into several presenters.
        services.permissionCard = [&state] {
            return new AccessibilityPermissionCard(state.accessibilityStatusProvider(),
                                                   state.accessibilityServiceProvider());
        };
        PreferencesPresenter settings(&full, state.appModeProvider(),
                                      [services] { return makePreferencesPages(services); });
        for (const PreferencesCategory page :
             {PreferencesCategory::general, PreferencesCategory::ai,
              PreferencesCategory::transforms, PreferencesCategory::hotkeys,
              PreferencesCategory::usage}) {
            settings.present(preferences_category::valueName(page));
            settle(300); // the sidebar's highlight has settled, the file checks returned
            failures +=
                !save(full, out.filePath(u"settings-"_s + preferences_category::valueName(page) +
                                         u"-"_s + mode + u".png"_s));
            // Closed before the next page is presented, so that two Settings dialogs do not lie
            // over each other.
            settings.dialog()->reject();
        }

        // The Hotkeys page where the desktop's own shortcuts carry the hotkeys: GNOME's, with
        // the palette's hotkey added, and sway's config lines.
        MemoryDesktopShortcuts gnome;
        gnome.spell = gnomeAccelerator;
        SwayShortcuts sway(u"/usr/bin/Quellor_Text"_s);
        // The casts give both entries one pointer type, which the braced list needs for the loop.
        for (DesktopShortcuts* desktop :
             {static_cast<DesktopShortcuts*>(&gnome), static_cast<DesktopShortcuts*>(&sway)}) {
            DesktopShortcutBinding binding(
                desktop == &gnome ? static_cast<DesktopShortcuts&>(gnome) : sway,
                state.appSettingsProvider(), state.transformHotkeysProvider());
            if (desktop == &gnome)
                binding.bind();
            // A copy, so that the plain services keep no binding. It points at this round's
            // binding, which is declared before the presenter and therefore outlives it.
            PreferencesServices withDesktop = services;
            withDesktop.shortcutBinding = &binding;
            PreferencesPresenter hotkeys(&full, state.appModeProvider(), [withDesktop] {
                return makePreferencesPages(withDesktop);
            });
            hotkeys.present(preferences_category::valueName(PreferencesCategory::hotkeys));
            settle(300);
            failures += !save(full, out.filePath(u"settings-hotkeys-"_s +
                                                 (desktop == &gnome ? u"gnome-"_s : u"sway-"_s) +
                                                 mode + u".png"_s));
            hotkeys.dialog()->reject();
        }

        // The same transform on the same input, now failing, so this picture differs from the full
        // window's earlier one in its result. The 30 s below are counted from the start of that
        // first run.
        ollama.answer(missingModel);
        screen.applyTransform(formal);
        settle(100);
        while (running.elapsed() < 30000 && screen.isRunning())
            settle(50);
        failures += !save(full, out.filePath(u"full-window-"_s + mode + u"-error.png"_s));
        ollama.answer(writing);
        // Hidden first, because firstUse() builds a full window of its own with the notice bar
        // above it.
        full.hide();

        failures += !firstUse(state, actions, host, mode, out);
    }
    return failures == 0 ? 0 : 1;
}
