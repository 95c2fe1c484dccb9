// SPDX-License-Identifier: MIT
// Renders the palette (idle, streaming, no match, a failed run) and the full window (a
// result, a failed run), light and dark, into PNG files for the documentation, with a
// local provider answering on the loopback network.
//
//   make_screenshots OUTPUT_FOLDER        (QT_QPA_PLATFORM=offscreen works)

#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/services/platform/app_actions.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/palette/palette_controller.h"
#include "app/ui/palette/palette_view.h"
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
