// SPDX-License-Identifier: MIT
#include "app/core/database/history_dao.h"
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_list_holders.h"
#include "app/services/platform/app_actions.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/screens/full_window_controller.h"
#include "app/ui/screens/full_window_view.h"
#include "app/ui/screens/text_formats.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/usage/usage_recorder.h"
#include "tests/support/await_future.h"
#include "tests/support/desktop_state.h"
#include "tests/support/fake_provider.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Drives a full-window controller through the state container, sidebar and view it works with, and
// checks what a user would see: input, output, run statistics, errors and the stored history. A
// test typically sets the input, applies a transform looked up by id, turns the event loop until
// the run has ended, then reads the results back from the controller or the container. Other tests
// replace provider values, such as the app mode, and check how the screen reacts. The fixtures are
// rebuilt around each test, and two tables cover the text formatting without touching the screen.
class TestFullWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void textStatistics_data();
    void textStatistics();
    void elapsedTimes_data();
    void elapsedTimes();
    void anInstantRunFillsTheOutputAndTheHistory();
    void aNewRunReplacesARunningOne();
    void aFailedRunShowsItsErrorAndRecordsNothing();
    void anAnswerCutShortKeepsItsTextBesideTheError();
    void aCustomTransformsMissingFileOffersItsEditor();
    void useAsInputMovesTheOutputOver();
    void theTierSelectorFollowsTheOverride();
    void thePalettesTextBecomesTheInput();
    void everyModeChangeStartsAFreshScreen();
    void aPromptAnsweredAfterTheScreenEndedRunsNothing();

private:
    TransformDefinition transform(const QString& id) const;

    std::unique_ptr<DesktopState> m_desktop;
    // Not owned: points into m_desktop, so it is usable only between init() and cleanup().
    StateContainer* m_state = nullptr;
    std::unique_ptr<FullWindowSidebar> m_sidebar;
    std::unique_ptr<FullWindowController> m_screen;
};

// Qt Test calls this before each test function and each data row, so settings, history and
// selection left by one test do not reach the next. The order matters: the sidebar is built on the
// state, and the controller on both.
void TestFullWindow::init()
{
    m_desktop = std::make_unique<DesktopState>(this);
    m_state = &m_desktop->state;
    m_sidebar = std::make_unique<FullWindowSidebar>(*m_state);
    m_screen = std::make_unique<FullWindowController>(*m_state, *m_sidebar);
}

// Tears down in the reverse order of init(), since the controller was built on the sidebar and
// both on the state. Qt Test calls this after a failed test too.
void TestFullWindow::cleanup()
{
    m_screen.reset();
    m_sidebar.reset();
    m_desktop.reset();
}

// Searches the container's live list, so a preset that a test has just added is found by its id as
// well as the built-in transforms.
TransformDefinition TestFullWindow::transform(const QString& id) const
{
    for (const TransformDefinition& candidate : m_state->allTransformsProvider().value()) {
        if (candidate.id == id)
            return candidate;
    }
    // Ends the whole test program, so a mistyped id cannot pass as some default transform. qFatal
    // does not return, which is why no value follows.
    qFatal("no such transform");
}

void TestFullWindow::textStatistics_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stats");
    // Empty text has no line at all, and zero takes the plural.
    QTest::newRow("nothing") << QString() << u"0 chars · 0 words · 0 lines"_s;
    // The line feed counts as a character and also separates words: a, space, b, line feed and c
    // make 5 characters, 3 words and 2 lines.
    QTest::newRow("words across a line feed") << u"a b\nc"_s << u"5 chars · 3 words · 2 lines"_s;
    QTest::newRow("spaces only are no words but a line")
        << u"   "_s << u"3 chars · 0 words · 1 line"_s;
    QTest::newRow("one of each") << u"a"_s << u"1 char · 1 word · 1 line"_s;
    // QString holds UTF-16, where this emoji takes a surrogate pair, so its length is 2.
    QTest::newRow("an emoji is two code units") << u"😀"_s << u"2 chars · 1 word · 1 line"_s;
}

void TestFullWindow::textStatistics()
{
    QFETCH(QString, text);
    QFETCH(QString, stats);
    QCOMPARE(formatTextStats(text), stats);
}

void TestFullWindow::elapsedTimes_data()
{
    QTest::addColumn<qint64>("microseconds");
    QTest::addColumn<QString>("text");
    // 999,999 µs is 999.999 ms; the fraction is cut, as rounding would give 1000ms.
    QTest::newRow("under a second in milliseconds") << qint64(999'999) << u"999ms"_s;
    QTest::newRow("one second") << qint64(1'000'000) << u"1.00s"_s;
    QTest::newRow("just under a minute") << qint64(59'990'000) << u"59.99s"_s;
    QTest::newRow("one minute") << qint64(60'000'000) << u"1m 00.0s"_s;
    // 125.3 s is 2 × 60 + 5.3; the seconds keep one decimal and are zero-padded to four
    // characters, "05.3".
    QTest::newRow("two minutes and a bit") << qint64(125'300'000) << u"2m 05.3s"_s;
    QTest::newRow("seconds pad to four") << qint64(61'000'000) << u"1m 01.0s"_s;
}

void TestFullWindow::elapsedTimes()
{
    QFETCH(qint64, microseconds);
    QFETCH(QString, text);
    QCOMPARE(formatElapsed(microseconds), text);
}

void TestFullWindow::anInstantRunFillsTheOutputAndTheHistory()
{
    m_screen->setInputText(u"make me loud"_s);
    m_screen->applyTransform(transform(u"case.upper"_s));
    // Even an instant transform counts as running when the call returns; its result arrives only
    // once the event loop turns, which the next line sees to.
    QVERIFY(m_screen->isRunning());
    QTRY_VERIFY(!m_screen->isRunning());
    QCOMPARE(m_screen->outputText(), u"MAKE ME LOUD"_s);
    QVERIFY(!m_screen->runStats()); // instant runs have no timing line
    QCOMPARE(m_state->selectedTransformIdProvider().value(), std::optional(u"case.upper"_s));
    // The history entry may land after the run has ended, so the query is repeated until it shows
    // up.
    QTRY_COMPARE(awaitFuture(m_state->historyDaoProvider().recentHistory()).size(), 1);

    // With nothing in the input nothing runs.
    m_screen->setInputText(QString());
    m_screen->applyTransform(transform(u"case.lower"_s));
    QVERIFY(!m_screen->isRunning());
    // The refused run also leaves the earlier output in place.
    QCOMPARE(m_screen->outputText(), u"MAKE ME LOUD"_s);
}

void TestFullWindow::aNewRunReplacesARunningOne()
{
    m_screen->setInputText(u"Mixed Words"_s);
    m_screen->applyTransform(transform(u"case.upper"_s));
    // Nothing has turned the event loop since the first call, so that run is still under way when
    // this one takes over.
    m_screen->applyTransform(transform(u"case.lower"_s));
    QTRY_VERIFY(!m_screen->isRunning());
    QTest::qWait(100); // the first run's value would have arrived by now
    QCOMPARE(m_screen->outputText(), u"mixed words"_s);
}

void TestFullWindow::aFailedRunShowsItsErrorAndRecordsNothing()
{
    // No model for the provider's tiers: the AI path fails before any request.
    ModelConfig config = ModelConfig::forProvider(AiProvider::ollama);
    // Clearing every tier makes the run fail whichever tier the transform uses.
    for (ModelTier tier : model_tier::all())
        config = config.withModel(tier, std::nullopt);
    m_state->modelConfigProvider().replace(config);
    m_screen->setInputText(u"hello"_s);
    m_screen->applyTransform(transform(u"tone.formal"_s));
    // Unlike an instant run, an AI run has its statistics from the start, before the outcome is
    // known.
    QVERIFY(m_screen->runStats().has_value());
    QTRY_VERIFY(!m_screen->isRunning());
    QVERIFY(m_screen->errorText().has_value());
    QCOMPARE(m_screen->outputText(), QString());
    // A failed run still gets its elapsed time, and its tooltip reads "Completed in" like any
    // other.
    QVERIFY(m_screen->runStats()->elapsedMicroseconds.has_value());
    QVERIFY(m_screen->runStatsTooltip().startsWith(u"Completed in "_s));
    // "(auto)" is expected because no tier override is set here, so the tier is the transform's
    // own.
    QVERIFY(m_screen->runStatsTooltip().contains(
        u"\nTier: "_s + model_tier::label(transform(u"tone.formal"_s).tier) + u" (auto)\n"_s));
    // A retrying check for 0 entries would pass at once, so a late write is given time to appear
    // first.
    QTest::qWait(50);
    QCOMPARE(awaitFuture(m_state->historyDaoProvider().recentHistory()).size(), 0);
    // The model is chosen in Settings › AI Models: the error offers to go there.
    QCOMPARE(m_screen->errorSettingsPage(), PreferencesCategory::ai);
    // The spy has to be connected before the call, as it records only signals emitted after its
    // creation.
    QSignalSpy asked(m_screen.get(), &FullWindowController::settingsRequested);
    m_screen->openSettingsForError();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().first().value<PreferencesCategory>(), PreferencesCategory::ai);
    // An instant run clears it.
    m_screen->applyTransform(transform(u"case.upper"_s));
    QTRY_VERIFY(!m_screen->isRunning());
    QVERIFY(!m_screen->errorSettingsPage());
}

void TestFullWindow::aCustomTransformsMissingFileOffersItsEditor()
{
    // The preset below uses the standard tier, so giving that tier a model gets the run past the
    // missing-model error and on to the prompt file.
    m_state->modelConfigProvider().replace(ModelConfig::forProvider(AiProvider::ollama)
                                               .withModel(ModelTier::standard, u"m"_s)
                                               .withBaseUrl(u"http://127.0.0.1:9"_s));
    const CustomPreset preset = m_state->customPresetsProvider().add(
        u"Gone"_s, u"Use the file"_s, m_desktop->dir.filePath(u"gone.md"_s), ModelTier::standard);
    m_screen->setInputText(u"hello"_s);
    m_screen->applyTransform(transform(preset.id));
    QTRY_VERIFY(!m_screen->isRunning());
    QVERIFY(m_screen->errorText()->contains(u"wasn't found"_s));
    // The page follows the cause of the error: a missing model leads to the AI page, a missing
    // file to the transforms page.
    QCOMPARE(m_screen->errorSettingsPage(), PreferencesCategory::transforms);
}

void TestFullWindow::anAnswerCutShortKeepsItsTextBesideTheError()
{
    // A local model that stops at its output limit.
    LoopbackHttpServer server;
    FakeProvider ollama(server, FakeProvider::Protocol::ollama);
    // The answer comes in two pieces that must be joined to "Half of it"; the stop reason set next
    // reappears in brackets in the error text.
    FakeProvider::Answer answer{{u"Half of "_s, u"it"_s}, FakeProvider::Usage{5, 7}};
    answer.stopReason = u"length"_s;
    ollama.answer(answer);
    PricingCatalog pricing;
    m_state->overridePricingCatalog(&pricing);
    ModelConfig config = ModelConfig::forProvider(AiProvider::ollama).withBaseUrl(ollama.baseUrl());
    for (ModelTier tier : model_tier::all())
        config = config.withModel(tier, u"llama3.2"_s);
    m_state->modelConfigProvider().replace(config);
    AppActions actions(*m_state);
    // Built before the run starts, so the texts checked on it later prove that it follows the
    // controller's changes.
    FullWindowView view(*m_state, *m_screen, *m_sidebar, actions);

    m_screen->setInputText(u"hello"_s);
    m_screen->applyTransform(transform(u"tone.formal"_s));
    // This run goes through a local HTTP server, so it gets more than the default five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!m_screen->isRunning(), 10000);
    const QString error = u"The answer was cut off at the model's output limit (length)"_s;
    QCOMPARE(m_screen->errorText(), error);
    QCOMPARE(m_screen->outputText(), u"Half of it"_s);
    // The view itself is never shown, so isVisible() would be false; this asks whether the label
    // would show if the view did.
    QVERIFY(view.outputError()->isVisibleTo(&view));
    QCOMPARE(view.outputError()->text(), error);
    QCOMPARE(view.output()->toPlainText(), u"Half of it"_s);

    // It is no result: it does not become the input, and the history stays empty.
    m_screen->useOutputAsInput();
    QCOMPARE(m_screen->inputText(), u"hello"_s);
    QTest::qWait(50);
    QCOMPARE(awaitFuture(m_state->historyDaoProvider().recentHistory()).size(), 0);
    // The cut-off request still counts as usage, though it leaves no history entry.
    QCOMPARE(awaitFuture(m_state->usageRecorderProvider().query(std::nullopt)).size(), 1);
}

void TestFullWindow::useAsInputMovesTheOutputOver()
{
    m_screen->setInputText(u"abc"_s);
    m_screen->applyTransform(transform(u"case.upper"_s));
    QTRY_VERIFY(!m_screen->isRunning());
    // Moving the text over also empties the output, so a second call has nothing to move.
    m_screen->useOutputAsInput();
    QCOMPARE(m_screen->inputText(), u"ABC"_s);
    QCOMPARE(m_screen->outputText(), QString());
    QVERIFY(!m_screen->runStats());
    m_screen->useOutputAsInput(); // nothing to use: nothing changes
    QCOMPARE(m_screen->inputText(), u"ABC"_s);
}

void TestFullWindow::theTierSelectorFollowsTheOverride()
{
    QCOMPARE(m_screen->tierSelectorLabel(), u"Auto"_s);
    QCOMPARE(m_screen->tierSelectorTooltip(),
             u"Model tier: Auto — each transform uses its own tier"_s);
    const TransformDefinition formal = transform(u"tone.formal"_s);
    // Selecting alone, without a run, is enough for the label to add the transform's tier.
    m_state->selectedTransformIdProvider().replace(formal.id);
    QCOMPARE(m_screen->tierSelectorLabel(), u"Auto · "_s + model_tier::label(formal.tier));

    const QList<TierMenuRow> menu = m_screen->tierMenu();
    QCOMPARE(menu.size(), 4);
    QVERIFY(menu.at(0).checked);
    QCOMPARE(menu.at(0).detail, u"Each transform decides"_s);
    // The test sets up no models, so the row may show either a model or an error.
    QVERIFY(menu.at(1).detailIsModel || menu.at(1).detailIsError);

    m_screen->chooseTier(TierChoice::light);
    // Once locked, the label drops the "Auto" prefix, although a transform is still selected.
    QCOMPARE(m_screen->tierSelectorLabel(), model_tier::label(ModelTier::light));
    QCOMPARE(m_screen->tierSelectorTooltip(), u"Model tier locked to "_s +
                                                  model_tier::label(ModelTier::light) +
                                                  u" for every AI transform"_s);
    QVERIFY(m_screen->tierMenu().at(1).checked);
    m_screen->chooseTier(TierChoice::automatic);
    // Automatic is stored as an empty override, not as a tier of its own.
    QVERIFY(!m_state->appSettingsProvider().value().modelTierOverride);
}

void TestFullWindow::thePalettesTextBecomesTheInput()
{
    // The mode has to leave fullWindow and come back, since setting the mode it already has starts
    // no new screen.
    m_state->appModeProvider().replace(AppMode::palette);
    m_state->capturedTextProvider().replace(u"from the palette"_s);
    // The captured text must be in place before this switch: the new screen has it as input as
    // soon as the call returns.
    m_state->appModeProvider().replace(AppMode::fullWindow);
    QCOMPARE(m_screen->inputText(), u"from the palette"_s);
    // Taken after the first frame, as the screen starts.
    QTRY_COMPARE(m_state->capturedTextProvider().value(), QString());
}

void TestFullWindow::everyModeChangeStartsAFreshScreen()
{
    m_screen->setInputText(u"abc"_s);
    // Gives the reset something to clear, so the empty query checked later means something.
    m_state->searchQueryProvider().replace(u"upper"_s);
    m_screen->applyTransform(transform(u"case.upper"_s));
    QTRY_VERIFY(!m_screen->isRunning());
    QCOMPARE(m_screen->outputText(), u"ABC"_s);

    m_state->appModeProvider().replace(AppMode::palette);
    QCOMPARE(m_screen->inputText(), QString());
    QCOMPARE(m_screen->outputText(), QString());
    m_state->capturedTextProvider().replace(u"the chain's text"_s);
    m_state->appModeProvider().replace(AppMode::fullWindow);
    QCOMPARE(m_screen->inputText(), u"the chain's text"_s);
    QCOMPARE(m_screen->outputText(), QString());
    QVERIFY(!m_screen->errorText());
    QVERIFY(!m_screen->runStats());
    QCOMPARE(m_state->searchQueryProvider().value(), QString());
    QCOMPARE(m_sidebar->cursorIndex(), 0);

    // Opening the window again in the mode it has is no new screen.
    m_screen->applyTransform(transform(u"case.lower"_s));
    QTRY_VERIFY(!m_screen->isRunning());
    m_state->appModeProvider().replace(AppMode::fullWindow);
    // The input is already lower case, so the output equals it; a fresh screen would have left the
    // output empty.
    QCOMPARE(m_screen->outputText(), u"the chain's text"_s);
}

void TestFullWindow::aPromptAnsweredAfterTheScreenEndedRunsNothing()
{
    // Shared between the test and the callback, so the test can answer the prompt after the screen
    // has moved on.
    auto prompt = std::make_shared<QPromise<std::optional<QString>>>();
    m_screen = std::make_unique<FullWindowController>(*m_state, *m_sidebar,
                                                      [prompt](const TransformDefinition&) {
                                                          prompt->start();
                                                          return prompt->future();
                                                      });
    m_screen->setInputText(u"guten tag"_s);
    QFuture<void> applied = m_screen->applyTransform(transform(u"translate.other"_s));
    m_state->appModeProvider().replace(AppMode::palette);
    // Leaving the mode cancels the pending prompt at once.
    QVERIFY(prompt->future().isCanceled());
    // A cancelled promise drops results, so this late answer goes nowhere; finish() still has to
    // be called to close the future.
    prompt->addResult(std::optional(u"Latin"_s));
    prompt->finish();
    // The abandoned call must still complete, or whoever waits on its future would hang.
    QTRY_VERIFY(applied.isFinished());
    QTest::qWait(100);
    QVERIFY(!m_screen->isRunning());
    QVERIFY(!m_screen->runStats());
    // The transform was not selected either, whereas a run that goes ahead does select it.
    QCOMPARE(m_state->selectedTransformIdProvider().value(), std::nullopt);
}

// With Qt Widgets linked this creates a QApplication, which the view needs. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFullWindow)
#include "tst_full_window.moc"
