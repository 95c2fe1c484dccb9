// SPDX-License-Identifier: MIT
// Renders the palette (idle, streaming, no match, a failed run), the full window (a result,
// a failed run) and the Settings pages, light and dark, into PNG files for the
// documentation, with a local provider answering on the loopback network.
//
//   make_screenshots OUTPUT_FOLDER        (QT_QPA_PLATFORM=offscreen works)

#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/services/platform/app_actions.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/palette/palette_controller.h"
#include "app/ui/palette/palette_view.h"
#include "app/ui/preferences/preferences_presenter.h"
#include "app/ui/screens/full_window_controller.h"
#include "app/ui/screens/full_window_view.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/ai/pricing/pricing_catalog_source.h"
#include "halvark_theme/inter_font.h"
#include "halvark_theme/theme_controller.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_provider.h"
#include "tests/support/memory_key_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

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

bool save(QWidget& widget, const QString& path)
{
    settle(50);
    const bool saved = widget.grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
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

    // A local model that writes slowly enough to be caught mid-answer.
    LoopbackHttpServer server;
    FakeProvider ollama(server, FakeProvider::Protocol::ollama);
    const QString answer =
        u"Thank you for sending the draft. I will review it this evening and share my "
        u"notes with you tomorrow morning. I apologise for the delay."_s;
    QStringList words;
    for (const QString& word : answer.split(u' '))
        words.append(words.isEmpty() ? word : u' ' + word);
    const FakeProvider::Answer writing{words, FakeProvider::Usage{40, 30}, 120, 150};
    // What a local server says when the model was never pulled.
    FakeProvider::Answer missingModel;
    missingModel.rawBody =
        QByteArray(R"({"error":"model 'llama3.2' not found, try pulling it first"})");
    missingModel.status = 404;
    missingModel.contentType = "application/json";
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
    glossary.close();
    state.customPresetsProvider().add(
        u"Rewrite in my voice"_s,
        u"Rewrite the text in a warm, first-person voice, keeping the meaning and any lists "
        u"intact. Prefer short sentences and plain words; never add a greeting or sign-off."_s,
        std::nullopt, ModelTier::standard);
    state.customPresetsProvider().add(u"House style"_s,
                                      u"Apply the glossary's terms and our style guide."_s,
                                      glossary.fileName(), ModelTier::advanced);
    state.customPresetsProvider().add(u"Release notes"_s,
                                      u"Turn these commit messages into release notes."_s,
                                      home.filePath(u"moved-away.md"_s), ModelTier::light);
    state.appSettingsProvider().setTranslationLanguages({u"de"_s, u"ja"_s, u"es"_s, u"fr"_s});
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

        view.searchField()->setText(u"zebra stripes"_s);
        palette.onSearchChanged(view.searchField()->text());
        failures += !save(view, out.filePath(u"palette-"_s + mode + u"-no-match.png"_s));
        view.searchField()->setText(u"formal"_s);
        palette.onSearchChanged(view.searchField()->text());

        ollama.answer(missingModel);
        palette.onSelect(indexOf(palette, u"tone.formal"_s));
        while (wait.elapsed() < 30000 && palette.isRunning())
            settle(20);
        failures += !save(view, out.filePath(u"palette-"_s + mode + u"-error.png"_s));
        ollama.answer(writing);
        view.searchField()->clear();
        palette.onSearchChanged(QString());
        view.hide();

        state.appModeProvider().replace(AppMode::fullWindow);
        FullWindowSidebar sidebar(state);
        FullWindowController screen(state, sidebar);
        FullWindowView full(state, screen, sidebar, actions);
        full.resize(1000, 700);
        full.show();
        screen.replaceInputText(kSelection);
        const TransformDefinition formal =
            palette.transforms().at(indexOf(palette, u"tone.formal"_s));
        screen.applyTransform(formal);
        QElapsedTimer running;
        running.start();
        settle(100);
        while (running.elapsed() < 20000 && screen.isRunning())
            settle(50);
        failures += !save(full, out.filePath(u"full-window-"_s + mode + u".png"_s));

        // Settings over the full window, on each of its built pages.
        PreferencesServices services;
        services.state = &state;
        services.directUpdates = true;
        PreferencesPresenter settings(&full, state.appModeProvider(),
                                      [services] { return makePreferencesPages(services); });
        for (const PreferencesCategory page :
             {PreferencesCategory::general, PreferencesCategory::transforms,
              PreferencesCategory::hotkeys}) {
            settings.present(preferences_category::valueName(page));
            settle(300); // the sidebar's highlight has settled, the file checks returned
            failures +=
                !save(full, out.filePath(u"settings-"_s + preferences_category::valueName(page) +
                                         u"-"_s + mode + u".png"_s));
            settings.dialog()->reject();
        }

        ollama.answer(missingModel);
        screen.applyTransform(formal);
        settle(100);
        while (running.elapsed() < 30000 && screen.isRunning())
            settle(50);
        failures += !save(full, out.filePath(u"full-window-"_s + mode + u"-error.png"_s));
        ollama.answer(writing);
        full.hide();
    }
    return failures == 0 ? 0 : 1;
}
