// SPDX-License-Identifier: MIT
#include "app/core/database/history_dao.h"
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/ordered_set_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/ui/palette/palette_controller.h"
#include "app/ui/palette/palette_view.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/usage/usage_recorder.h"
#include "tests/support/await_future.h"
#include "tests/support/desktop_state.h"
#include "tests/support/fake_provider.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The palette's behaviour over the real state, the real executor and the history file,
// with the desktop faked at its seams.
class TestPaletteController : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void enterRunsOnceAndEnterOnTheResultAccepts();
    void movingTheSelectionDropsARunningResult();
    void chainUndoRedoAndAcceptWriteEveryStep();
    void undoFirstDiscardsTheShownResult();
    void acceptingAFullyUndoneChainPastesTheSourceWithoutHistory();
    void withoutAutoPasteTheResultIsOnlyCopied();
    void runRequests();
    void anEmptyResultNeitherRunsAgainNorAccepts();
    void enterAndEscapeWhileAnAnswerStreams();
    void escapeAsksBeforeAChainOfStepsGoes();
    void anAnswerTheProviderStoppedShowsItsErrorAndItsText();
    void keysThatAreConsumedOrIgnored_data();
    void keysThatAreConsumedOrIgnored();
    void vimModeMovesBetweenNormalAndInsert();
    void sourceStripAndShowRequest();
    void expandingHighlightsTheSelectedTransform();
    void previewHeightIsClampedAndStoredOnce();
    void aResultWithNowhereToGoWaitsOnTheClipboardForTheUser();
    void aPromptAnsweredAfterAnExpandRunsNothing();
    void aSecondAcceptBeforeTheFirstEndedPastesNothing();
    void aCaptureLandingWhileTheResultIsPastedStays();
    void leavingThePaletteEndsItsScreen();

private:
    int indexOf(const QString& id) const;
    void capture(const QString& text);
    void useLocalModel(const FakeProvider& server, PricingCatalog& pricing);
    void runAndWait(const QString& id);
    QList<TransformHistoryData> history();

    // Owns the state and the fakes that the plain pointers below refer to, so they are valid only
    // as long as it lives.
    std::unique_ptr<DesktopState> m_desktop;
    StateContainer* m_state = nullptr;
    FakeHost* m_host = nullptr;
    ScriptedKeystrokes* m_keys = nullptr;
    RecordingWindow* m_window = nullptr;
    // Holds on to the state it was built with. Being declared last, it is destroyed before
    // m_desktop, the same order cleanup() uses.
    std::unique_ptr<PaletteController> m_palette;
};

void TestPaletteController::init()
{
    m_desktop = std::make_unique<DesktopState>(this, false);
    m_state = &m_desktop->state;
    m_host = &m_desktop->host;
    m_keys = &m_desktop->keys;
    m_window = &m_desktop->window;
    m_palette = std::make_unique<PaletteController>(*m_state);
    // The mode and the window's flag are set by hand, since no program is running here that would
    // open the palette.
    m_state->appModeProvider().replace(AppMode::palette);
    m_window->visible = true;
    // Stands for what the user had copied before. Tests that paste expect it back afterwards, so a
    // result left behind on the clipboard is noticed.
    QGuiApplication::clipboard()->setText(u"earlier"_s);
}

void TestPaletteController::cleanup()
{
    m_palette.reset();
    m_desktop.reset();
}

// Looks the id up among the transforms the palette lists at the moment, so the index holds only
// until that list changes. Returns -1 for an id that is not listed.
int TestPaletteController::indexOf(const QString& id) const
{
    const auto& list = m_palette->transforms();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id)
            return i;
    }
    return -1;
}

// Plays the part of the hotkey. The text is put in place before the request, because the request
// starts a fresh screen over whatever text is there.
void TestPaletteController::capture(const QString& text)
{
    m_state->capturedTextProvider().replace(text);
    m_state->paletteShowRequestProvider().request();
}

// Runs a transform and leaves its result in the preview, neither accepted nor chained. Text must
// have been captured before. The last check tells a finished run from one that was dropped, since
// both end with isRunning() false.
void TestPaletteController::runAndWait(const QString& id)
{
    m_palette->onSelect(indexOf(id));
    QTRY_VERIFY(!m_palette->isRunning());
    QCOMPARE(m_palette->previewTransform()->id, id);
}

QList<TransformHistoryData> TestPaletteController::history()
{
    return awaitFuture(m_state->historyDaoProvider().recentHistory());
}

void TestPaletteController::enterRunsOnceAndEnterOnTheResultAccepts()
{
    capture(u"hello"_s);
    m_palette->onSelect(indexOf(u"case.upper"_s));
    // The run is started within the call, but its value arrives through the event loop. That gap
    // is what lets the next line press Enter mid-run.
    QVERIFY(m_palette->isRunning());
    // The key is consumed but not remembered: the result still waits in the preview afterwards. An
    // answer that streams from a model behaves differently, as
    // enterAndEscapeWhileAnAnswerStreams() shows.
    QVERIFY(m_palette->handleKey(Qt::Key_Return, Qt::NoModifier)); // a second Enter mid-run
    QTRY_COMPARE(m_palette->previewText(), std::optional<QString>(u"HELLO"_s));
    QVERIFY(m_palette->canChain());
    QCOMPARE(m_palette->footerHint(),
             u"Enter to accept · Tab to chain · Ctrl+Z to discard · Esc to cancel"_s);

    // The spy is set up before the key so that the signal cannot be missed.
    QSignalSpy finished(m_palette.get(), &PaletteController::acceptFinished);
    m_palette->handleKey(Qt::Key_Return, Qt::NoModifier);
    QVERIFY(finished.wait());
    QCOMPARE(m_keys->pastedTexts, QStringList{u"HELLO"_s});
    // The palette hides and the former program comes back to the front, so that the paste lands
    // where the text was taken from.
    QVERIFY(!m_window->visible);
    QVERIFY(m_host->calls.contains(u"restoreFrontApp"_s));
    QCOMPARE(m_state->capturedTextProvider().value(), QString());
    QVERIFY(!m_palette->chain().isNotEmpty());
    QVERIFY(!m_palette->previewTransform());
    // Retried because acceptFinished does not promise that the history row has been written yet.
    QTRY_COMPARE(history().size(), 1);
    QCOMPARE(history().first().outputText, u"HELLO"_s);
    // The clipboard carries the result for the paste and is given back afterwards, possibly later
    // than the finished signal, hence the retry.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"earlier"_s);
}

void TestPaletteController::movingTheSelectionDropsARunningResult()
{
    capture(u"some words"_s);
    m_palette->onSelect(indexOf(u"case.upper"_s));
    QVERIFY(m_palette->isRunning());
    // Moving away from the row cancels its run. The value must not turn up later in the preview
    // under another selection.
    m_palette->handleKey(Qt::Key_Down, Qt::NoModifier);
    QTest::qWait(100); // the cancelled run's value would have arrived by now
    QVERIFY(!m_palette->previewTransform());
    QVERIFY(!m_palette->previewText());
    QVERIFY(!m_palette->showPreview());
}

void TestPaletteController::chainUndoRedoAndAcceptWriteEveryStep()
{
    capture(u"Hello World"_s);
    runAndWait(u"case.upper"_s);
    QVERIFY(m_palette->handleKey(Qt::Key_Tab, Qt::NoModifier));
    // Tab makes the shown result the next source, so the snake case step below works on "HELLO
    // WORLD" and not on the text first captured.
    QCOMPARE(m_palette->capturedText(), u"HELLO WORLD"_s);
    runAndWait(u"case.snake"_s);
    m_palette->handleKey(Qt::Key_Tab, Qt::NoModifier);
    QCOMPARE(m_palette->capturedText(), u"hello_world"_s);
    QCOMPARE(m_palette->chain().stepNames().size(), 2);

    // Ctrl+Z takes back one step and Ctrl+Shift+Z puts it back. Both only move along results
    // already computed, so the text is there at once without a wait.
    QVERIFY(m_palette->handleKey(Qt::Key_Z, Qt::ControlModifier));
    QCOMPARE(m_palette->capturedText(), u"HELLO WORLD"_s);
    QVERIFY(m_palette->handleKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    QCOMPARE(m_palette->capturedText(), u"hello_world"_s);

    QSignalSpy finished(m_palette.get(), &PaletteController::acceptFinished);
    // Ctrl+Enter accepts the chain itself; with both steps applied there is no preview open that
    // plain Enter could accept.
    m_palette->handleKey(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(finished.wait());
    // One paste with the final text, although the history gets a row for each of the two steps.
    QCOMPARE(m_keys->pastedTexts, QStringList{u"hello_world"_s});
    QTRY_COMPARE(history().size(), 2);
    QStringList ids;
    // The rows come newest first, so prepending puts them back into the order in which the steps
    // were applied.
    for (const auto& row : history())
        ids.prepend(row.transformId);
    QCOMPARE(ids, (QStringList{u"case.upper"_s, u"case.snake"_s}));
}

void TestPaletteController::undoFirstDiscardsTheShownResult()
{
    capture(u"abc"_s);
    // Nothing shown and nothing applied: the key is not the palette's.
    QVERIFY(!m_palette->handleKey(Qt::Key_Z, Qt::ControlModifier));
    runAndWait(u"case.upper"_s);
    // With a result on show, undo drops that result and leaves the source alone. Steps of the
    // chain are only taken back when no result is open.
    QVERIFY(m_palette->handleKey(Qt::Key_Z, Qt::ControlModifier));
    QVERIFY(!m_palette->previewTransform());
    QVERIFY(!m_palette->chain().isNotEmpty());
    QCOMPARE(m_palette->capturedText(), u"abc"_s);
}

void TestPaletteController::acceptingAFullyUndoneChainPastesTheSourceWithoutHistory()
{
    capture(u"source"_s);
    runAndWait(u"case.upper"_s);
    m_palette->chainResult();
    m_palette->undoChain();
    QCOMPARE(m_palette->capturedText(), u"source"_s);
    // No step is applied any more, yet the chain can still be accepted, and what it then yields is
    // the source text.
    QVERIFY(m_palette->canAcceptChain());
    QSignalSpy finished(m_palette.get(), &PaletteController::acceptFinished);
    m_palette->accept();
    QVERIFY(finished.wait());
    QCOMPARE(m_keys->pastedTexts, QStringList{u"source"_s});
    // That something is not written cannot be waited for, so a wrong row is given some time to
    // arrive before the history is counted.
    QTest::qWait(50);
    QCOMPARE(history().size(), 0);
}

void TestPaletteController::withoutAutoPasteTheResultIsOnlyCopied()
{
    // Awaited so that the accept below already sees the new value.
    awaitFuture(m_state->appSettingsProvider().setAutoPaste(false));
    capture(u"abc"_s);
    runAndWait(u"case.upper"_s);
    QSignalSpy finished(m_palette.get(), &PaletteController::acceptFinished);
    m_palette->accept();
    QVERIFY(finished.wait());
    QVERIFY(m_keys->pastedTexts.isEmpty());
    // Without a paste the result has to stay on the clipboard, since that is the only place the
    // user can get it from. The window still hides and the former program still returns.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"ABC"_s);
    QVERIFY(!m_window->visible);
    QVERIFY(m_host->calls.contains(u"restoreFrontApp"_s));
}

void TestPaletteController::runRequests()
{
    capture(u"quiet"_s);
    // An id that no transform has is ignored: no preview opens and nothing is run.
    m_state->paletteRunRequestProvider().request(u"no.such.transform"_s, true);
    QVERIFY(!m_palette->previewTransform());

    QSignalSpy finished(m_palette.get(), &PaletteController::acceptFinished);
    // With `true` the result is applied as soon as it is complete, with no key pressed; the footer
    // says so while the run lasts.
    m_state->paletteRunRequestProvider().request(u"case.upper"_s, true);
    QVERIFY(m_palette->autoApply());
    QCOMPARE(m_palette->footerHint(),
             u"Streaming result… applies automatically when done · Esc to cancel"_s);
    QVERIFY(finished.wait());
    QCOMPARE(m_keys->pastedTexts, QStringList{u"QUIET"_s});

    // A report of bad input is shown, not pasted over the selection.
    capture(u"{broken"_s);
    m_state->paletteRunRequestProvider().request(u"dev.json_format"_s, true);
    // The preview may still have no text on the first tries, so a missing value is read as an
    // empty string, which does not match.
    QTRY_VERIFY(m_palette->previewText().value_or(QString()).startsWith(u"[Error:"_s));
    QVERIFY(!m_palette->isRunning());
    QTest::qWait(200);
    // The list still holds just the paste from the first half, so the automatic apply did not go
    // through for the error report.
    QCOMPARE(m_keys->pastedTexts, QStringList{u"QUIET"_s});
}

void TestPaletteController::anEmptyResultNeitherRunsAgainNorAccepts()
{
    capture(u"   "_s);
    runAndWait(u"format.trim"_s);
    // A run that yields nothing leaves an optional holding an empty string, which is not the same
    // as no value. Trimming three spaces gives this case, and the palette must not take it for
    // "not run yet".
    QCOMPARE(m_palette->previewText(), std::optional<QString>(QString()));
    QVERIFY(!m_palette->showPreview());
    QVERIFY(m_palette->handleKey(Qt::Key_Tab, Qt::NoModifier)); // consumed, nothing chained
    QVERIFY(!m_palette->chain().isNotEmpty());
    m_palette->handleKey(Qt::Key_Return, Qt::NoModifier);
    // Enter would start a run if the palette thought there was none, and would paste over the
    // selection with nothing if it took the empty text for a result. Neither may happen, and the
    // window stays open.
    QVERIFY(!m_palette->isRunning());
    QTest::qWait(200);
    QVERIFY(m_keys->pastedTexts.isEmpty());
    QVERIFY(m_window->visible);
}

// Points all tiers at the given fake server, so the tier a transform asks for makes no difference.
// The catalogue is handed over as a pointer and belongs to the calling test.
void TestPaletteController::useLocalModel(const FakeProvider& server, PricingCatalog& pricing)
{
    m_state->overridePricingCatalog(&pricing);
    ModelConfig config =
        ModelConfig::forProvider(AiProvider::lmstudio).withBaseUrl(server.baseUrl());
    for (ModelTier tier : model_tier::all())
        config = config.withModel(tier, u"qwen"_s);
    m_state->modelConfigProvider().replace(config);
}

void TestPaletteController::enterAndEscapeWhileAnAnswerStreams()
{
    LoopbackHttpServer server;
    FakeProvider lmStudio(server, FakeProvider::Protocol::openAi);
    FakeProvider::Answer slow{{u"Dear "_s, u"Sir, "_s, u"thanks."_s}, FakeProvider::Usage{5, 7}};
    // Small pieces with a pause between them stretch the answer, so that the keys below are
    // pressed while it is still arriving.
    slow.pieceBytes = 24;
    slow.pauseMs = 30;
    lmStudio.answer(slow);
    PricingCatalog pricing;
    useLocalModel(lmStudio, pricing);

    // Enter while it streams: pasted once the answer is whole.
    capture(u"hey"_s);
    m_palette->onSelect(indexOf(u"tone.formal"_s));
    QVERIFY(m_palette->isRunning());
    m_palette->handleKey(Qt::Key_Return, Qt::NoModifier);
    // Enter only marks the answer for pasting. Nothing may be pasted yet, or the source would
    // receive half a sentence.
    QCOMPARE(m_palette->footerHint(), u"Will paste when done · Esc to stop"_s);
    QVERIFY(m_keys->pastedTexts.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_keys->pastedTexts, QStringList{u"Dear Sir, thanks."_s}, 10000);

    // Escape while it streams stops it and keeps the palette; a second Escape closes.
    m_window->visible = true;
    capture(u"hey"_s);
    m_palette->onSelect(indexOf(u"tone.formal"_s));
    QVERIFY(m_palette->isRunning());
    m_palette->handleKey(Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(!m_palette->isRunning());
    QVERIFY(!m_palette->previewTransform());
    QVERIFY(m_window->visible);
    // The source text survives the stop, so the user can run something else on it without
    // selecting it again.
    QCOMPARE(m_state->capturedTextProvider().value(), u"hey"_s);
    QTest::qWait(300);
    // The one paste is that of the first half; the stopped answer adds none, even after the time
    // it would have needed.
    QCOMPARE(m_keys->pastedTexts.size(), 1);
    m_palette->handleKey(Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(!m_window->visible);
}

void TestPaletteController::escapeAsksBeforeAChainOfStepsGoes()
{
    capture(u"Abc"_s);
    runAndWait(u"case.upper"_s);
    m_palette->chainResult();
    runAndWait(u"case.lower"_s);
    // Counts the step already chained and the result still in the preview: one and one make two,
    // enough for Escape to ask first.
    QCOMPARE(m_palette->chainStepsAtStake(), 2);
    m_palette->handleKey(Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(m_window->visible);
    QCOMPARE(m_palette->footerHint(),
             u"Esc again discards the chain of 2 steps · Enter to accept"_s);
    // Any other key takes the first Escape back.
    m_palette->handleKey(Qt::Key_Left, Qt::NoModifier);
    QVERIFY(!m_palette->footerHint().startsWith(u"Esc again"_s));
    m_palette->handleKey(Qt::Key_Escape, Qt::NoModifier);
    // The question was withdrawn by the arrow key, so this Escape only asks again, and it takes
    // another one to close the palette.
    QVERIFY(m_window->visible);
    m_palette->handleKey(Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(!m_window->visible);
    QVERIFY(!m_palette->chain().isNotEmpty());

    // One step is discarded at once, as before.
    m_window->visible = true;
    capture(u"Abc"_s);
    runAndWait(u"case.upper"_s);
    // A single shown result, with nothing chained, does not count as a chain worth asking about,
    // so the first Escape closes.
    m_palette->handleKey(Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(!m_window->visible);
}

void TestPaletteController::anAnswerTheProviderStoppedShowsItsErrorAndItsText()
{
    // A local model whose answer its content filter stops halfway.
    LoopbackHttpServer server;
    FakeProvider lmStudio(server, FakeProvider::Protocol::openAi);
    FakeProvider::Answer answer{{u"Dear "_s, u"Sir"_s}, FakeProvider::Usage{5, 7}};
    answer.stopReason = u"content_filter"_s;
    lmStudio.answer(answer);
    PricingCatalog pricing;
    useLocalModel(lmStudio, pricing);
    // Built before the run so that it follows the controller from the start. It is never shown,
    // which is why the checks below use isVisibleTo(): that tells whether a child would be visible
    // if the view were.
    PaletteView view(*m_palette);

    capture(u"hey"_s);
    m_palette->onSelect(indexOf(u"tone.formal"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!m_palette->isRunning(), 10000);
    const QString error = u"The provider's content filter stopped the answer (content_filter)"_s;
    QCOMPARE(m_palette->errorText(), error);
    // The text received before the stop is kept beside the error, but it cannot be chained, as it
    // is not a complete result.
    QCOMPARE(m_palette->previewText(), std::optional<QString>(u"Dear Sir"_s));
    QVERIFY(!m_palette->canChain());
    QVERIFY(view.previewError()->isVisibleTo(&view));
    QVERIFY(view.previewError()->text().endsWith(error));
    QVERIFY(view.previewBody()->isVisibleTo(&view));
    QCOMPARE(view.previewBody()->toPlainText(), u"Dear Sir"_s);

    // Enter tries again rather than pasting it: nothing is pasted, no history is written,
    // and the usage the provider bills for each answer is kept.
    m_palette->handleKey(Qt::Key_Return, Qt::NoModifier);
    QVERIFY(m_palette->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!m_palette->isRunning(), 10000);
    QCOMPARE(m_palette->errorText(), error);
    QVERIFY(m_keys->pastedTexts.isEmpty());
    QCOMPARE(history().size(), 0);
    // Two answers were received, the first and the retry, so two usage entries exist even though
    // the history stays empty.
    QCOMPARE(awaitFuture(m_state->usageRecorderProvider().query(std::nullopt)).size(), 2);
}

void TestPaletteController::keysThatAreConsumedOrIgnored_data()
{
    // The column names must match those in QFETCH, and the values in each row must follow this
    // order and these types, hence the casts to int.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("handled");
    QTest::newRow("a letter belongs to the search field")
        << int(Qt::Key_A) << Qt::KeyboardModifiers() << false;
    QTest::newRow("j without vim mode is a letter")
        << int(Qt::Key_J) << Qt::KeyboardModifiers() << false;
    // Qt has separate codes for the two keys: Key_Return for the main one, which the palette acts
    // on, and Key_Enter for the keypad.
    QTest::newRow("the keypad's Enter is not Enter")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false;
    QTest::newRow("Tab never moves the focus")
        << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << true;
    QTest::newRow("arrows move whatever is held")
        << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    // Consumed even though nothing has been undone yet. Ctrl+Z differs: with nothing to take back
    // it is left alone, as undoFirstDiscardsTheShownResult() checks.
    QTest::newRow("Ctrl+Y redoes")
        << int(Qt::Key_Y) << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
}

void TestPaletteController::keysThatAreConsumedOrIgnored()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, handled);
    capture(u"abc"_s);
    // The third argument says whether the key came from the keypad; it is true only for the row
    // that carries KeypadModifier.
    QCOMPARE(m_palette->handleKey(key, modifiers, modifiers & Qt::KeypadModifier), handled);
}

void TestPaletteController::vimModeMovesBetweenNormalAndInsert()
{
    awaitFuture(m_state->appSettingsProvider().setVimModeEnabled(true));
    capture(u"abc"_s);
    // With vim mode on, the palette opens in normal mode, so letters are commands: J moves from
    // row 0 to row 1 and K moves back.
    QCOMPARE(m_palette->vimMode(), std::optional(PaletteVimMode::normal));
    QCOMPARE(m_palette->searchHint(), u"Press i to search · j / k to move · Enter to apply"_s);
    QVERIFY(m_palette->handleKey(Qt::Key_J, Qt::NoModifier));
    QCOMPARE(m_palette->selectedIndex(), 1);
    QVERIFY(m_palette->handleKey(Qt::Key_K, Qt::NoModifier));
    QCOMPARE(m_palette->selectedIndex(), 0);

    QSignalSpy toSearch(m_palette.get(), &PaletteController::focusSearchRequested);
    QSignalSpy toNormal(m_palette.get(), &PaletteController::focusNormalModeRequested);
    // The key only asks for the focus. The mode follows from setSearchHasFocus(), so until the
    // view reports the change the controller is still in normal mode.
    QVERIFY(m_palette->handleKey(Qt::Key_I, Qt::NoModifier));
    QCOMPARE(toSearch.count(), 1);
    m_palette->setSearchHasFocus(true); // the view moved the focus
    QCOMPARE(m_palette->vimMode(), std::optional(PaletteVimMode::insert));
    QVERIFY(!m_palette->handleKey(Qt::Key_J, Qt::NoModifier)); // typed into the field
    m_palette->handleKey(Qt::Key_Escape, Qt::NoModifier);
    // Escape in insert mode leads back to normal mode and leaves the window open. Only the next
    // one, pressed in normal mode, closes the palette.
    QCOMPARE(toNormal.count(), 1);
    QVERIFY(m_window->visible);
    m_palette->setSearchHasFocus(false);
    m_palette->handleKey(Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(!m_window->visible);
    // Closing also resets the mode and empties the captured text, so nothing of this screen is
    // carried into the next.
    QCOMPARE(m_state->appModeProvider().value(), AppMode::fullWindow);
    QCOMPARE(m_state->capturedTextProvider().value(), QString());
}

void TestPaletteController::sourceStripAndShowRequest()
{
    // Both sides of the limit: 81 characters are cut to 80 plus three dots, exactly 80 are shown
    // as they are.
    capture(QString(81, u'x'));
    QCOMPARE(m_palette->sourceStripText(), QString(80, u'x') + u"..."_s);
    capture(QString(80, u'y'));
    QCOMPARE(m_palette->sourceStripText(), QString(80, u'y'));

    runAndWait(u"case.upper"_s);
    m_palette->chainResult();
    // Together with the chained step above, this leaves a used screen behind, so that the next
    // capture has something to clear.
    m_palette->onSearchChanged(u"snake"_s);
    QSignalSpy cleared(m_palette.get(), &PaletteController::clearSearchFieldRequested);
    capture(u"fresh"_s);
    // The query is cleared in the state, but the text in the search field belongs to the view,
    // which has to be told by this signal.
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(m_state->searchQueryProvider().value(), QString());
    QVERIFY(!m_palette->chain().isNotEmpty());
    QCOMPARE(m_palette->selectedIndex(), 0);
}

void TestPaletteController::expandingHighlightsTheSelectedTransform()
{
    capture(u"abc"_s);
    m_palette->moveSelection(2);
    // Copied before the request, because expanding ends the palette's screen and the comparison
    // must not depend on the list afterwards.
    const TransformDefinition third = m_palette->transforms().at(2);
    m_state->paletteExpandRequestProvider().request();
    QCOMPARE(m_state->selectedTransformIdProvider().value(), std::optional(third.id));
    // The group is opened as well, otherwise the selected transform would be hidden inside a
    // folded group.
    QVERIFY(m_state->expandedGroupsProvider().value().contains(
        transform_category::valueName(third.category)));
    QCOMPARE(m_state->appModeProvider().value(), AppMode::fullWindow);
    QVERIFY(!m_window->paletteForm);
    // Expanding keeps the captured text for the full window, whereas closing with Escape empties
    // it.
    QCOMPARE(m_state->capturedTextProvider().value(), u"abc"_s);
}

void TestPaletteController::previewHeightIsClampedAndStoredOnce()
{
    // The preferred height starts at 160. It is shown in full for 450 but lowered to the minimum
    // of 80 for 250; the preference itself is not changed by this, as the drags below start from
    // 160.
    QCOMPARE(m_palette->shownPreviewHeight(450), 160.0);
    QCOMPARE(m_palette->shownPreviewHeight(250), 80.0);
    QSignalSpy stored(&m_state->appSettingsProvider(), &StateHolder::changed);
    m_palette->onPreviewResizeDrag(-10, 230);
    m_palette->onPreviewResizeDrag(-20, 230);
    // Dragging upwards is negative and makes the preview taller: 160 + 10 + 20 = 190.
    QCOMPARE(m_palette->previewHeight(), 190.0);
    // The new height is held back for a while, so that a drag made of many small moves is stored
    // once when it settles and not at each move.
    QVERIFY(stored.isEmpty());
    QTRY_COMPARE(m_state->appSettingsProvider().value().palettePreviewHeight, 190.0);
    QCOMPARE(stored.count(), 1);
    m_palette->onPreviewResizeDrag(500, 230);
    // 190 - 500 would be far below zero, so the height stops at 80. The next drag of 30 would give
    // 50 and is stopped at 80 too, which is no change and causes no further store.
    QCOMPARE(m_palette->previewHeight(), 80.0);
    m_palette->onPreviewResizeDrag(30, 230); // already at the bottom: nothing changes
    QTRY_COMPARE(m_state->appSettingsProvider().value().palettePreviewHeight, 80.0);
    QCOMPARE(stored.count(), 2);
}

void TestPaletteController::aResultWithNowhereToGoWaitsOnTheClipboardForTheUser()
{
    // The host cannot re-activate the source window.
    m_host->failRestore = true;
    capture(u"abc"_s);
    runAndWait(u"case.upper"_s);
    QSignalSpy finished(m_palette.get(), &PaletteController::acceptFinished);
    // These must be announced before accept(). Qt Test also fails the test if an announced message
    // never comes, so both are required and not merely tolerated.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Returning to the source window"_s));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"was not pasted"_s));
    m_palette->accept();
    QVERIFY(finished.wait());
    QVERIFY(m_keys->pastedTexts.isEmpty());
    QVERIFY(!m_palette->previewTransform()); // not stuck
    // The user is told where the result is, and the clipboard they had is kept.
    QCOMPARE(m_desktop->notices.summaries, QStringList{u"Result copied — press Ctrl+V"_s});
    QCOMPARE(QGuiApplication::clipboard()->text(), u"ABC"_s); // the user pastes it
    // The result stays long enough for the user to paste it by hand, and only then does the
    // earlier content return.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"earlier"_s);
}

void TestPaletteController::aPromptAnsweredAfterAnExpandRunsNothing()
{
    // A prompt the test answers when it likes.
    auto prompt = std::make_shared<QPromise<std::optional<QString>>>();
    // Replaces the controller from init() with one that asks this function for its missing
    // argument. The promise is shared between the test and the function, so it outlives whichever
    // lets go first.
    m_palette = std::make_unique<PaletteController>(*m_state, [prompt](const TransformDefinition&) {
        prompt->start();
        return prompt->future();
    });
    capture(u"guten tag"_s);
    // A skip-preview hotkey: the answer would be pasted as soon as it streamed.
    m_state->paletteRunRequestProvider().request(u"translate.other"_s, true);
    // The function starts the promise when it is called, so this shows that the question was
    // really put. Nothing runs until it is answered.
    QVERIFY(prompt->future().isStarted());
    QVERIFY(!m_palette->previewTransform());

    m_state->paletteExpandRequestProvider().request();
    QCOMPARE(m_state->appModeProvider().value(), AppMode::fullWindow);
    // The screen that asked is gone: its question is withdrawn...
    QVERIFY(prompt->future().isCanceled());
    // ...and an answer given anyway runs nothing, streams nothing and pastes nothing.
    prompt->addResult(std::optional(u"Latin"_s));
    // Finishing delivers the answer to any continuation still attached, which is the moment a run
    // could wrongly begin.
    prompt->finish();
    QTest::qWait(200);
    QVERIFY(!m_palette->previewTransform());
    QVERIFY(!m_palette->isRunning());
    QVERIFY(m_keys->pastedTexts.isEmpty());
    QVERIFY(m_window->visible);
}

void TestPaletteController::aSecondAcceptBeforeTheFirstEndedPastesNothing()
{
    capture(u"abc"_s);
    runAndWait(u"case.upper"_s);
    QSignalSpy finished(m_palette.get(), &PaletteController::acceptFinished);
    m_palette->handleKey(Qt::Key_Return, Qt::ControlModifier);
    // Pressed before control returns to the event loop, so the first accept cannot have finished
    // yet.
    m_palette->handleKey(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(finished.wait());
    QTest::qWait(300);
    // The wait above leaves a second accept time to finish. One signal, one paste and one history
    // row show that the second key was dropped and not queued.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_keys->pastedTexts, QStringList{u"ABC"_s});
    QTRY_COMPARE(history().size(), 1);
}

void TestPaletteController::aCaptureLandingWhileTheResultIsPastedStays()
{
    capture(u"abc"_s);
    runAndWait(u"case.upper"_s);
    QSignalSpy finished(m_palette.get(), &PaletteController::acceptFinished);
    m_palette->accept();
    // The hotkey again over a new selection while the paste waits its 150 ms.
    m_state->capturedTextProvider().replace(u"the next selection"_s);
    m_state->paletteShowRequestProvider().request();
    QVERIFY(finished.wait());
    QCOMPARE(m_keys->pastedTexts, QStringList{u"ABC"_s});
    // The end of an accept normally empties the captured text, as
    // enterRunsOnceAndEnterOnTheResultAccepts() checks. Here a newer capture has replaced it, and
    // clearing that would lose the user's new selection.
    QCOMPARE(m_state->capturedTextProvider().value(), u"the next selection"_s);
    QCOMPARE(m_palette->sourceStripText(), u"the next selection"_s);
}

void TestPaletteController::leavingThePaletteEndsItsScreen()
{
    capture(u"abc"_s);
    // Raises the height from 160 to 200 with the store still pending, which sets up the check
    // after the delay.
    m_palette->onPreviewResizeDrag(-40, 300);
    runAndWait(u"case.upper"_s);
    m_palette->chainResult();
    QVERIFY(m_palette->chain().isNotEmpty());
    // The generation marks one showing of the palette. Work begun in it can later ask isCurrent()
    // and learn that its screen has gone.
    const quint64 generation = m_palette->screen().generation();
    m_state->appModeProvider().replace(AppMode::fullWindow);
    QVERIFY(!m_palette->screen().isCurrent(generation));
    QVERIFY(!m_palette->chain().isNotEmpty());
    QVERIFY(!m_palette->previewTransform());
    // The height dragged just before is not stored once the palette is gone.
    QTest::qWait(PaletteController::kPersistDelayMs + 100);
    QCOMPARE(m_state->appSettingsProvider().value().palettePreviewHeight, 160.0);
    // The same mode set again is no new screen.
    m_state->appModeProvider().replace(AppMode::palette);
    const quint64 showing = m_palette->screen().generation();
    // If this began another generation, work still going on for the palette being shown would be
    // taken for outdated and dropped.
    m_state->appModeProvider().replace(AppMode::palette);
    QVERIFY(m_palette->screen().isCurrent(showing));
}

QTEST_MAIN(TestPaletteController)
#include "tst_palette_controller.moc"
