// SPDX-License-Identifier: MIT
// Quellor Text as a user meets it: the real program on a real X server with a window
// manager and a real editor as the program the text comes from.

#include "app/core/settings/preference_keys.h"
#include "app/core/settings/preferences_store.h"
#include "halvark_core/ai/model_config.h"
#include "tests/support/desktop_e2e.h"
#include "tests/support/fake_provider.h"
#include "tests/support/notification_service.h"
#include "tests/support/run_process.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

// Presses Tab until Settings reports the focus on the control with that name in that
// window (its object name: "preferencesDialog", "customPresetEditor", ...).
bool tabTo(const AppInstance& app, const QString& control, const QString& window, int limit = 40)
{
    const QString marker = u"settings: focus "_s;
    const QString wanted = marker + control + u" in "_s + window + u'\n';
    for (int i = 0; i <= limit; ++i) {
        const QString log = app.log();
        const qsizetype last = log.lastIndexOf(marker);
        if (last >= 0 && QStringView(log).sliced(last).startsWith(wanted))
            return true;
        const qsizetype moves = log.count(marker);
        press(u"Tab"_s);
        waitUntil([&] { return app.log().count(marker) > moves; }, 3000);
    }
    return false;
}

// Opens the running copy's Settings on a page with the `settings` command, as the desktop
// entry's action does, and gives its window the keyboard. Empty when it did, else what failed.
QString openSettingsOn(AppInstance& app, const QString& page)
{
    const ProcessResult command = app.startAgain({u"settings"_s, page});
    if (command.exitCode != 0)
        return u"settings %1 exited with %2"_s.arg(page).arg(command.exitCode);
    if (!logShows(app, u"settings: opened "_s + page))
        return u"the running copy did not open Settings on "_s + page;
    QString window;
    if (!waitUntil([&] { return !(window = visibleAppWindow()).isEmpty(); }))
        return u"no Settings window showed"_s;
    xdotool({u"windowactivate"_s, u"--sync"_s, window});
    return {};
}

// The window the window manager calls active (_NET_ACTIVE_WINDOW), as xdotool prints ids.
bool isActive(const QString& window)
{
    return !window.isEmpty() &&
           xdotool({u"getactivewindow"_s}) == QString::number(window.toULongLong());
}

// The last place Settings' trace saw the focus go: "<control> in <window>".
QString lastFocus(const AppInstance& app)
{
    const QString marker = u"settings: focus "_s;
    const QString log = app.log();
    const qsizetype at = log.lastIndexOf(marker);
    if (at < 0)
        return {};
    return log.mid(at + marker.size()).section(u'\n', 0, 0);
}

QString ollamaConfig(const FakeProvider& ollama)
{
    return ModelConfig::forProvider(AiProvider::ollama)
        .withModel(ModelTier::standard, u"llama3.2"_s)
        .withModel(ModelTier::light, u"llama3.2"_s)
        .withModel(ModelTier::advanced, u"llama3.2"_s)
        .withBaseUrl(ollama.baseUrl())
        .toJson();
}

QString transformHotkeysJson(const QString& transformId, bool skipPreview)
{
    return uR"([{"transformId":"%1","hotKey":{"identifier":"e2e","key":{"keyId":%2},)"
           uR"("modifiers":["control","alt"],"scope":"system"},"skipPreview":%3}])"_s.arg(
               transformId, QString::number(Qt::Key_U), skipPreview ? u"true"_s : u"false"_s);
}

} // namespace

class TestDesktopE2e : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void transformHotkeyRewritesTheSelectionAndKeepsTheClipboard();
    void globalHotkeyOpensThePaletteWhereTheSettingsSay();
    void nothingSelectedTimesOutAndLeavesTheClipboardAlone();
    void aSecondStartShowsTheFirstOnesWindow();
    void aChordHeldByAnotherProgramIsLoggedAndTheRestWorks();
    void aClipboardOwnerThatNeverAnswersDoesNotStopTheNextPress();
    void theEditorQuittingMidCaptureIsAbsorbed();
    void trayPresenceIsNoticed();
    void thePaletteChainsUndoesAndAccepts();
    void aResultWithNowhereToGoIsAnnouncedAndTheClipboardComesBack();
    void anAiTransformStreamsCanBeCancelledAndIsPastedWhenAccepted();
    void thePaletteGrowsIntoTheFullWindowWhichPastesBack();
    void settingsRecordsANewGlobalHotkeyFromTheKeyboard();
    void aCustomTransformLinksAFileThatTheRequestCarries();
    void aFirstStartWelcomesAndTheNextOneDoesNot();
    void theHotkeyWithoutXTestAsksForWhatIsMissing();
    void aiIsSetUpInSettingsAndUsageShowsTheRun();
    void anArgumentPromptKeepsTheKeyboardInThePalette();
    void settingsOpenedAtStartHoldsTheKeysAndGoesWithTheWindow();

private:
    bool untrustedDisplay() const { return qEnvironmentVariableIsSet("E2E_UNTRUSTED"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppInstance> m_app;
    std::unique_ptr<Editor> m_editor;
};

void TestDesktopE2e::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_app = std::make_unique<AppInstance>(m_dir->filePath(u"app"_s));
    m_editor = std::make_unique<Editor>(m_dir->filePath(u"doc.txt"_s));
    QVERIFY2(m_editor->isOpen(), "the editor did not open");
    // What the user copied earlier; this test process owns it and answers for it.
    QGuiApplication::clipboard()->setText(u"earlier"_s);
}

void TestDesktopE2e::cleanup()
{
    if (QTest::currentTestFailed() && m_app)
        qInfo().noquote() << "Program log:\n" << m_app->log();
    m_app.reset();
    m_editor.reset();
    m_dir.reset();
}

void TestDesktopE2e::transformHotkeyRewritesTheSelectionAndKeepsTheClipboard()
{
    m_app->writeSettings([](PreferencesStore& store) {
        store.set(prefs::transformHotkeys,
                  std::optional<QString>(transformHotkeysJson(u"case.upper"_s, true)));
    });
    QVERIFY(m_app->start());
    m_editor->focusAndSelectAll();
    press(u"ctrl+alt+u"_s);
    if (qEnvironmentVariable("E2E_UNTRUSTED") == u"no-xtest") {
        // Without XTEST no key can be pressed for the test either: the program says at start
        // what is missing and keeps running.
        QVERIFY(m_app->log().contains(u"Capture will not work on this display; missing: The "
                                      u"XTEST extension"_s));
        QVERIFY(m_app->isRunning());
        return;
    }
    // Without a window manager capture still works, only the paste goes to the window
    // with the focus (here still the editor's).
    QCOMPARE(m_editor->saveAndRead(), u"ALPHA BETA GAMMA\n"_s);
    QVERIFY(waitUntil([] { return QGuiApplication::clipboard()->text() == u"earlier"; }));
    QVERIFY(visibleAppWindow().isEmpty());
    QVERIFY(!m_app->log().contains(u"Capture is not possible"_s));
}

void TestDesktopE2e::globalHotkeyOpensThePaletteWhereTheSettingsSay()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    m_app->writeSettings([](PreferencesStore& store) {
        store.set(prefs::paletteWindowPosition, std::optional<QString>(u"topRight"_s));
        store.set(prefs::paletteWindowWidth, 600.0);
        store.set(prefs::paletteWindowHeight, 400.0);
    });
    QVERIFY(m_app->start());
    m_editor->focusAndSelectAll();
    press(u"ctrl+shift+comma"_s);
    QString window;
    QVERIFY(waitUntil([&] { return !(window = visibleAppWindow()).isEmpty(); }));
    const QString geometry = xdotool({u"getwindowgeometry"_s, window});
    QVERIFY2(geometry.contains(u"Position: 656,24"_s), qPrintable(geometry));
    QVERIFY2(geometry.contains(u"Geometry: 600x400"_s), qPrintable(geometry));
    // A floating panel: kept off the taskbar and above other windows.
    const QString state =
        QString::fromUtf8(runProcess(u"xprop"_s, {u"-id"_s, window, u"_NET_WM_STATE"_s}).out);
    QVERIFY2(state.contains(u"_NET_WM_STATE_SKIP_TASKBAR"_s), qPrintable(state));
    QVERIFY2(state.contains(u"_NET_WM_STATE_ABOVE"_s), qPrintable(state));
    QCOMPARE(xdotool({u"getactivewindow"_s}), QString::number(window.toULongLong()));
    QVERIFY(waitUntil([] { return QGuiApplication::clipboard()->text() == u"earlier"; }));
}

void TestDesktopE2e::nothingSelectedTimesOutAndLeavesTheClipboardAlone()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    QVERIFY(m_app->start());
    m_editor->focusWithNothingSelected();
    press(u"ctrl+shift+comma"_s);
    QVERIFY(waitUntil([] { return !visibleAppWindow().isEmpty(); }));
    // The copy changed nothing, so the clipboard was not even taken over.
    QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
    QCOMPARE(QGuiApplication::clipboard()->text(), u"earlier"_s);
}

void TestDesktopE2e::aSecondStartShowsTheFirstOnesWindow()
{
    QVERIFY(m_app->start());
    QVERIFY(visibleAppWindow().isEmpty()); // started at login: tray only
    const ProcessResult second = m_app->startAgain();
    QCOMPARE(second.exitCode, 0);
    QString window;
    QVERIFY(waitUntil([&] { return !(window = visibleAppWindow()).isEmpty(); }));
    QVERIFY(xdotool({u"getwindowgeometry"_s, window}).contains(u"1000x700"_s));
    QVERIFY(m_app->isRunning());
    // The second copy never grabbed anything: the first one's hotkey set-up is the only one.
    QCOMPARE(m_app->log().count(u"Hotkeys set up"_s), 1);
}

void TestDesktopE2e::aChordHeldByAnotherProgramIsLoggedAndTheRestWorks()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    // Another program (here another copy with its own folders) holds Ctrl+Shift+,.
    AppInstance other(m_dir->filePath(u"other"_s));
    other.writeSettings([](PreferencesStore&) {});
    QVERIFY(other.start());
    m_app->writeSettings([](PreferencesStore& store) {
        store.set(prefs::transformHotkeys,
                  std::optional<QString>(transformHotkeysJson(u"case.upper"_s, true)));
    });
    QVERIFY(m_app->start());
    QVERIFY(m_app->log().contains(u"Failed to register hotkey Ctrl+Shift+,"_s));
    QVERIFY(m_app->log().contains(u"Hotkeys set up: none; 1 of 1 transform hotkeys."_s));
    m_editor->focusAndSelectAll();
    press(u"ctrl+alt+u"_s);
    QCOMPARE(m_editor->saveAndRead(), u"ALPHA BETA GAMMA\n"_s);
    QVERIFY(other.isRunning());
}

void TestDesktopE2e::aClipboardOwnerThatNeverAnswersDoesNotStopTheNextPress()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    QVERIFY(m_app->start());
    // A clipboard owner that hangs: xclip, stopped.
    QProcess owner;
    // -quiet keeps xclip in the foreground, so its process id is the one that serves.
    owner.start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"clipboard"_s, u"-i"_s});
    QVERIFY(owner.waitForStarted());
    const auto ownerPid = pid_t(owner.processId());
    QVERIFY(ownerPid > 0);
    owner.write("stuck");
    owner.closeWriteChannel();
    QVERIFY(waitUntil([] { return !QGuiApplication::clipboard()->ownsClipboard(); }));
    m_editor->focusWithNothingSelected();
    ::kill(ownerPid, SIGSTOP);

    // Reading the old clipboard times out; the capture goes on and the palette opens.
    press(u"ctrl+shift+comma"_s);
    QString window;
    QVERIFY(waitUntil([&] { return !(window = visibleAppWindow()).isEmpty(); }, 40000));
    QVERIFY(m_app->log().contains(u"clipboard owner is not answering"_s));
    // The next press is answered: the settled palette grows into the full window.
    QTest::qWait(400);
    press(u"ctrl+shift+comma"_s);
    QVERIFY(waitUntil([&] {
        return xdotool({u"getwindowgeometry"_s, visibleAppWindow()}).contains(u"1000x700"_s);
    }));
    QVERIFY(m_app->isRunning());
    ::kill(ownerPid, SIGKILL);
    owner.waitForFinished();
}

void TestDesktopE2e::theEditorQuittingMidCaptureIsAbsorbed()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    QVERIFY(m_app->start());
    m_editor->focusAndSelectAll();
    press(u"ctrl+shift+comma"_s);
    m_editor->quit();
    // The palette opens with whatever could be captured; the program keeps running.
    QString window;
    QVERIFY(waitUntil([&] { return !(window = visibleAppWindow()).isEmpty(); }));
    QVERIFY(m_app->isRunning());
    // The next press works: the palette, still open and settled, grows into the full window.
    QTest::qWait(400);
    press(u"ctrl+shift+comma"_s);
    QVERIFY(waitUntil([&] {
        return xdotool({u"getwindowgeometry"_s, visibleAppWindow()}).contains(u"1000x700"_s);
    }));
}

void TestDesktopE2e::trayPresenceIsNoticed()
{
    QVERIFY(m_app->start());
    QVERIFY(waitUntil([&] { return m_app->log().contains(u"No system tray is running"_s); }));
    m_app->stop();

    QProcess tray;
    tray.start(u"trayer"_s, {u"--edge"_s, u"top"_s, u"--SetDockType"_s, u"true"_s});
    QVERIFY(tray.waitForStarted());
    QVERIFY(waitUntil([] { return !xdotool({u"search"_s, u"--class"_s, u"trayer"_s}).isEmpty(); }));
    AppInstance withTray(m_dir->filePath(u"with-tray"_s));
    withTray.writeSettings([](PreferencesStore&) {});
    QVERIFY(withTray.start());
    // The tray is set up after the hotkeys; give it the time it needs to report.
    QTest::qWait(1000);
    QVERIFY2(!withTray.log().contains(u"No system tray"_s), qPrintable(withTray.log()));
    withTray.stop();
    tray.kill();
    tray.waitForFinished();
}

void TestDesktopE2e::thePaletteChainsUndoesAndAccepts()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    QVERIFY(m_app->start());
    m_editor->focusAndSelectAll();
    press(u"ctrl+shift+comma"_s);
    QVERIFY(paletteFocused());
    // Each key waits for the palette to report the step it causes.
    auto steps = [this](const QString& step) {
        return m_app->log().count(step);
    };
    auto typeQuery = [&](const QString& text) {
        const qsizetype before = steps(u"palette: searched"_s);
        xdotool({u"type"_s, u"--delay"_s, u"30"_s, text});
        return waitUntil([&] { return steps(u"palette: searched"_s) >= before + text.size(); });
    };
    auto keyThen = [&](const QString& chord, const QString& step) {
        const qsizetype before = steps(step);
        xdotool({u"key"_s, chord});
        return waitUntil([&] { return steps(step) > before; });
    };
    QVERIFY(typeQuery(u"upper"_s));
    QVERIFY(keyThen(u"Return"_s, u"palette: run ended"_s));
    QVERIFY(keyThen(u"Tab"_s, u"palette: chained"_s)); // "ALPHA BETA GAMMA" is the input
    QVERIFY(typeQuery(u"title"_s));
    QVERIFY(keyThen(u"Return"_s, u"palette: run ended"_s));
    QVERIFY(keyThen(u"Tab"_s, u"palette: chained"_s));        // "Alpha Beta Gamma"
    QVERIFY(keyThen(u"ctrl+z"_s, u"palette: chain moved"_s)); // back to the upper-case step
    press(u"ctrl+Return"_s);
    QVERIFY(waitUntil([] { return visibleAppWindow().isEmpty(); }));
    QCOMPARE(m_editor->saveAndRead(), u"ALPHA BETA GAMMA\n"_s);
    QVERIFY(waitUntil([] { return QGuiApplication::clipboard()->text() == u"earlier"; }));
}

void TestDesktopE2e::aResultWithNowhereToGoIsAnnouncedAndTheClipboardComesBack()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    NotificationService notifications;
    QVERIFY(notifications.isRegistered());
    QVERIFY(m_app->start());
    m_editor->focusAndSelectAll();
    press(u"ctrl+shift+comma"_s);
    QVERIFY(paletteFocused());
    const qsizetype searched = m_app->log().count(u"palette: searched"_s);
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"upper"_s});
    QVERIFY(waitUntil([&] { return m_app->log().count(u"palette: searched"_s) >= searched + 5; }));
    press(u"Return"_s);
    QVERIFY(logShows(*m_app, u"palette: run ended"_s));
    // The program the text came from is gone before the result is accepted.
    m_editor->quit();
    press(u"ctrl+Return"_s);

    // (With no tray, the start itself said once that the program runs.)
    QVERIFY(waitUntil([&] {
        return !notifications.shown().isEmpty() &&
               notifications.shown().constLast().summary == u"Result copied — press Ctrl+V"_s;
    }));
    const NotificationService::Shown notice = notifications.shown().constLast();
    QCOMPARE(notice.actions.size(), 2);
    QVERIFY(
        waitUntil([] { return QGuiApplication::clipboard()->text() == u"ALPHA BETA GAMMA\n"_s; }));

    // The user would rather have their own clipboard back.
    notifications.chooseAction(notice.id, notice.actions.first());
    QVERIFY(waitUntil([] { return QGuiApplication::clipboard()->text() == u"earlier"_s; }));
    QVERIFY(m_app->isRunning());
}

void TestDesktopE2e::anAiTransformStreamsCanBeCancelledAndIsPastedWhenAccepted()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    // A local model on the loopback network, answering slowly, piece by piece.
    LoopbackHttpServer server;
    FakeProvider ollama(server, FakeProvider::Protocol::ollama);
    ollama.answer({{u"Greetings,"_s, u" Alpha"_s, u" Beta"_s, u" Gamma."_s},
                   FakeProvider::Usage{12, 6},
                   40,
                   300});
    const QString config = ModelConfig::forProvider(AiProvider::ollama)
                               .withModel(ModelTier::standard, u"llama3.2"_s)
                               .withModel(ModelTier::light, u"llama3.2"_s)
                               .withModel(ModelTier::advanced, u"llama3.2"_s)
                               .withBaseUrl(ollama.baseUrl())
                               .toJson();
    m_app->writeSettings([&config](PreferencesStore& store) {
        store.set(prefs::aiModelConfig, std::optional<QString>(config));
    });
    QVERIFY(m_app->start());
    m_editor->focusAndSelectAll();
    press(u"ctrl+shift+comma"_s);
    QVERIFY(paletteFocused());
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"formal"_s});
    QTest::qWait(300);
    press(u"Return"_s);
    // The answer is streaming: Escape stops it and keeps the palette; a second Escape puts
    // it away; nothing is pasted.
    QVERIFY(waitUntil([&] { return ollama.chatRequestCount() == 1; }));
    QTest::qWait(400);
    press(u"Escape"_s);
    QTest::qWait(500);
    QVERIFY(!visibleAppWindow().isEmpty());
    press(u"Escape"_s);
    QVERIFY(waitUntil([] { return visibleAppWindow().isEmpty(); }));
    QCOMPARE(m_editor->saveAndRead(2000), kDocument);

    // Again, to the end this time, and accepted.
    m_editor->focusAndSelectAll();
    press(u"ctrl+shift+comma"_s);
    QVERIFY(paletteFocused());
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"formal"_s});
    QTest::qWait(300);
    press(u"Return"_s);
    QVERIFY(waitUntil([&] { return ollama.chatRequestCount() == 2; }));
    // Enter while the answer streams pastes it once it is whole.
    press(u"Return"_s);
    QVERIFY(waitUntil([] { return visibleAppWindow().isEmpty(); }, 30000));
    QCOMPARE(m_editor->saveAndRead(), u"Greetings, Alpha Beta Gamma.\n"_s);
    QVERIFY(waitUntil([] { return QGuiApplication::clipboard()->text() == u"earlier"; }));
    QVERIFY(ollama.lastChatBody()
                .value(u"messages"_s)
                .toArray()
                .last()
                .toObject()
                .value(u"content"_s)
                .toString()
                .contains(u"alpha beta gamma"_s));
}

void TestDesktopE2e::thePaletteGrowsIntoTheFullWindowWhichPastesBack()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    QVERIFY(m_app->start());
    m_editor->focusAndSelectAll();
    press(u"ctrl+shift+comma"_s);
    QVERIFY(paletteFocused());
    const qsizetype searched = m_app->log().count(u"palette: searched"_s);
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"upper"_s});
    QVERIFY(waitUntil([&] { return m_app->log().count(u"palette: searched"_s) >= searched + 5; }));
    press(u"Return"_s);
    QVERIFY(logShows(*m_app, u"palette: run ended"_s));
    press(u"ctrl+shift+comma"_s); // pressed again while the palette shows
    QVERIFY(waitUntil([&] {
        return xdotool({u"getwindowgeometry"_s, visibleAppWindow()}).contains(u"1000x700"_s);
    }));
    // The highlighted transform is the one the palette had selected, in an open group.
    QVERIFY(waitUntil([&] {
        const QString conf = readFile(m_app->configDir() + u"/halvark/quellor-text.conf"_s);
        return conf.contains(u"caseConversion"_s);
    }));
    // Its result came along; Ctrl+Enter takes it back into the editor, over the selection.
    QVERIFY(paletteFocused()); // the full window has the keyboard
    press(u"ctrl+Return"_s);
    QVERIFY(waitUntil([] { return visibleAppWindow().isEmpty(); }));
    QCOMPARE(m_editor->saveAndRead(), u"ALPHA BETA GAMMA\n"_s);
    QVERIFY(waitUntil([] { return QGuiApplication::clipboard()->text() == u"earlier"; }));
}

void TestDesktopE2e::settingsRecordsANewGlobalHotkeyFromTheKeyboard()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    QVERIFY(m_app->start());
    // The command reaches the running copy, which opens Settings on the Hotkeys page.
    const QString opened = openSettingsOn(*m_app, u"hotkeys"_s);
    QVERIFY2(opened.isEmpty(), qPrintable(opened));

    QVERIFY(tabTo(*m_app, u"Change hotkey"_s, u"preferencesDialog"_s));
    press(u"space"_s);
    QVERIFY(logShows(*m_app, u"settings: focus Hotkey in globalHotkeyDialog"_s));
    // Every hotkey is released while recording: the chord reaches the recorder.
    press(u"ctrl+alt+j"_s);
    QVERIFY(logShows(*m_app, u"settings: recorded Ctrl+Alt+J"_s));
    press(u"Tab"_s);
    QVERIFY(logShows(*m_app, u"settings: focus Save in globalHotkeyDialog"_s));
    press(u"Return"_s);
    QVERIFY(logShows(*m_app, u"settings: global hotkey saved"_s));
    QVERIFY(logShows(*m_app, u"Hotkeys set up again: Ctrl+Alt+J;"_s));
    press(u"Escape"_s); // Settings closes
    QVERIFY(logShows(*m_app, u"settings: closed"_s));
    QVERIFY(readFile(m_app->configDir() + u"/halvark/quellor-text.conf"_s)
                .contains(u"global_hotkey"_s));

    // The new chord opens the palette over the editor.
    m_editor->focusAndSelectAll();
    press(u"ctrl+alt+j"_s);
    QVERIFY(paletteFocused());
    press(u"Escape"_s);
    QVERIFY(waitUntil([] { return visibleAppWindow().isEmpty(); }));
    // The old one no longer does.
    m_editor->focusAndSelectAll();
    const qsizetype captures = m_app->log().count(u"palette: "_s);
    press(u"ctrl+shift+comma"_s);
    QTest::qWait(1500);
    QVERIFY(visibleAppWindow().isEmpty());
    QCOMPARE(m_app->log().count(u"palette: "_s), captures);
}

void TestDesktopE2e::aCustomTransformLinksAFileThatTheRequestCarries()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    LoopbackHttpServer server;
    FakeProvider ollama(server, FakeProvider::Protocol::ollama);
    ollama.answer({{u"Alpha gadget gamma."_s}, FakeProvider::Usage{20, 4}, 10, 0});
    const QString config = ModelConfig::forProvider(AiProvider::ollama)
                               .withModel(ModelTier::standard, u"llama3.2"_s)
                               .withModel(ModelTier::light, u"llama3.2"_s)
                               .withModel(ModelTier::advanced, u"llama3.2"_s)
                               .withBaseUrl(ollama.baseUrl())
                               .toJson();
    m_app->writeSettings([&config](PreferencesStore& store) {
        store.set(prefs::aiModelConfig, std::optional<QString>(config));
    });
    const QString glossary = m_dir->filePath(u"glossary.md"_s);
    QFile file(glossary);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# Glossary\n\n- beta: always write gadget\n");
    file.close();
    QVERIFY(m_app->start());

    const QString opened = openSettingsOn(*m_app, u"transforms"_s);
    QVERIFY2(opened.isEmpty(), qPrintable(opened));

    QVERIFY(tabTo(*m_app, u"Add custom transform"_s, u"preferencesDialog"_s));
    press(u"space"_s);
    QVERIFY(logShows(*m_app, u"settings: focus Name in customPresetEditor"_s));
    xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"Glossary check"_s});
    press(u"Tab"_s);
    QVERIFY(logShows(*m_app, u"settings: focus Instruction in customPresetEditor"_s));
    xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"Apply the glossary."_s});
    QVERIFY(tabTo(*m_app, u"Link file…"_s, u"customPresetEditor"_s));
    press(u"space"_s);
    // The desktop's file dialog: the path typed into its name field, then Enter.
    QVERIFY(waitUntil([&] {
        const QString log = m_app->log();
        return log.lastIndexOf(u" in referenceFileDialog"_s) > log.lastIndexOf(u"Link file…"_s);
    }));
    QTest::qWait(300);
    xdotool({u"type"_s, u"--delay"_s, u"10"_s, glossary});
    QTest::qWait(200);
    press(u"Return"_s);
    QVERIFY(logShows(*m_app, u"settings: file linked"_s));
    QVERIFY(tabTo(*m_app, u"Add"_s, u"customPresetEditor"_s));
    press(u"space"_s);
    QVERIFY(logShows(*m_app, u"settings: custom transform added"_s));
    press(u"Escape"_s);
    QVERIFY(logShows(*m_app, u"settings: closed"_s));
    const QString conf = readFile(m_app->configDir() + u"/halvark/quellor-text.conf"_s);
    QVERIFY2(conf.contains(u"glossary.md"_s), qPrintable(conf));

    // Run it from the palette: the request carries the file's text.
    m_editor->focusAndSelectAll();
    press(u"ctrl+shift+comma"_s);
    QVERIFY(paletteFocused());
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"glossary check"_s});
    QTest::qWait(300);
    press(u"Return"_s);
    QVERIFY(waitUntil([&] { return ollama.chatRequestCount() == 1; }));
    const QJsonArray messages = ollama.lastChatBody().value(u"messages"_s).toArray();
    const QString system = messages.first().toObject().value(u"content"_s).toString();
    QVERIFY2(system.contains(u"- beta: always write gadget"_s), qPrintable(system));
    QVERIFY(system.contains(u"(from \"glossary.md\")"_s));
    QVERIFY(system.contains(u"Apply the glossary."_s));
    QVERIFY(
        messages.last().toObject().value(u"content"_s).toString().contains(u"alpha beta gamma"_s));
    QVERIFY(waitUntil([&] { return m_app->log().contains(u"palette: run ended"_s); }));
    press(u"Return"_s);
    QCOMPARE(m_editor->saveAndRead(), u"Alpha gadget gamma.\n"_s);
}

void TestDesktopE2e::aFirstStartWelcomesAndTheNextOneDoesNot()
{
    // Fresh folders, started by the user (not at login).
    QVERIFY(m_app->start({}));
    QVERIFY(logShows(*m_app, u"dialog: shown onboardingDialog"_s));
    // No hotkey chosen yet: the default one, drawn as key caps.
    QVERIFY(logShows(*m_app, u"dialog: hotkey caps Ctrl | Shift | ,\n"_s));
    QString window;
    QVERIFY(waitUntil([&] { return !(window = visibleAppWindow()).isEmpty(); }));
    if (qEnvironmentVariable("E2E_UNTRUSTED") == u"no-xtest") {
        // The card in the welcome says what is missing; no key can be pressed here to go on.
        QVERIFY(logShows(*m_app, u"dialog: permission card Desktop access needed: The X "
                                 u"server has no XTEST extension"_s));
        return;
    }
    if (untrustedDisplay())
        return; // without a window manager nothing here can bring the window to the front
    QVERIFY(logShows(*m_app, u"dialog: permission card Desktop access ready"_s));
    QVERIFY(!m_app->onboardingRecorded());

    // "Get started" holds the focus: Return presses it.
    xdotool({u"windowactivate"_s, u"--sync"_s, window});
    QTest::qWait(300);
    press(u"Return"_s);
    QVERIFY(logShows(*m_app, u"dialog: closed onboardingDialog"_s));
    QVERIFY(waitUntil([&] { return m_app->onboardingRecorded(); }));
    // Then, once, the offer to start at login; Escape leaves it for another day.
    QVERIFY(logShows(*m_app, u"dialog: shown launchAtLoginPrompt"_s));
    // The prompt brings the window to the front again; a key sent before the window
    // manager has done so does not reach it.
    QTest::qWait(500);
    press(u"Escape"_s);
    QVERIFY(logShows(*m_app, u"dialog: closed launchAtLoginPrompt"_s));
    m_app->stop();

    // The next start, with no tray to hold the program: no window over the editor and no
    // welcome; one notification says how to reach it, and its action brings the window
    // with the second offer.
    NotificationService notifications;
    QVERIFY(notifications.isRegistered());
    QVERIFY(m_app->start({}));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.shown().size(), 1, 15000);
    QCOMPARE(notifications.shown().first().summary,
             u"Quellor Text is running — press Ctrl+Shift+, after selecting text"_s);
    QCOMPARE(notifications.shown().first().actions.value(1), u"Open Quellor Text"_s);
    QVERIFY(visibleAppWindow().isEmpty());
    QCOMPARE(m_app->log().count(u"dialog: shown launchAtLoginPrompt"_s), 1);
    notifications.chooseAction(notifications.shown().first().id,
                               notifications.shown().first().actions.value(0));
    QVERIFY(waitUntil([&] { return !visibleAppWindow().isEmpty(); }));
    QVERIFY(
        waitUntil([&] { return m_app->log().count(u"dialog: shown launchAtLoginPrompt"_s) == 2; }));
    QCOMPARE(m_app->log().count(u"dialog: shown onboardingDialog"_s), 1);
    press(u"Escape"_s);
    QVERIFY(logShows(*m_app, u"dialog: closed launchAtLoginPrompt"_s));
    m_app->stop();

    // Said once: the third start is as quiet and shows no notification; starting the
    // program again brings the window.
    QVERIFY(m_app->start({}));
    QVERIFY(waitUntil([&] { return m_app->log().count(u"started without a window"_s) == 2; }));
    const ProcessResult again = m_app->startAgain();
    QVERIFY2(again.exitCode == 0, again.err.constData());
    QVERIFY(waitUntil([&] { return !visibleAppWindow().isEmpty(); }));
    QCOMPARE(notifications.shown().size(), 1);
}

void TestDesktopE2e::theHotkeyWithoutXTestAsksForWhatIsMissing()
{
    if (qEnvironmentVariable("E2E_UNTRUSTED") != u"no-xtest")
        QSKIP("needs a display without XTEST");
    m_app->writeSettings([](PreferencesStore&) {});
    QVERIFY(m_app->start());
    QVERIFY(visibleAppWindow().isEmpty()); // started at login: tray only
    // No key can be pressed without XTEST: the command the desktop's own shortcut would run
    // does what the hotkey does.
    QCOMPARE(m_app->startAgain({u"trigger"_s}).exitCode, 0);
    QVERIFY(logShows(*m_app, u"dialog: shown accessibilityRequiredDialog"_s));
    QVERIFY(logShows(*m_app, u"dialog: permission card Desktop access needed: The X "
                             u"server has no XTEST extension"_s));
    // Shown over the full window, and nothing was captured.
    QVERIFY(waitUntil([&] { return !visibleAppWindow().isEmpty(); }));
    QVERIFY(!m_app->log().contains(u"palette: "_s));
    QVERIFY(m_app->isRunning());
}

void TestDesktopE2e::aiIsSetUpInSettingsAndUsageShowsTheRun()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    // The key goes into the desktop keyring: this one runs where gnome-keyring does.
    if (!qEnvironmentVariableIsSet("E2E_KEYRING"))
        QSKIP("runs in the variant with a keyring");
    // A server that speaks the OpenAI wire format, wants a key and lists priced models.
    LoopbackHttpServer server;
    const QString key = u"sk-e2e-0123456789"_s;
    FakeProvider provider(server, FakeProvider::Protocol::openAi, key);
    provider.listing(R"({"object":"list","data":[
        {"id":"zeta-chat","name":"Zeta Chat","pricing":{"prompt":"0.000002","completion":"0.000008"}},
        {"id":"alpha-chat"}]})");
    provider.answer({{u"Dear colleagues,"_s, u" alpha beta gamma."_s},
                     FakeProvider::Usage{100000, 20000},
                     0,
                     0});
    QVERIFY(m_app->start());

    const QString opened = openSettingsOn(*m_app, u"ai"_s);
    QVERIFY2(opened.isEmpty(), qPrintable(opened));

    // The last provider in the list is the custom OpenAI-compatible one.
    QVERIFY(tabTo(*m_app, u"AI Provider"_s, u"preferencesDialog"_s));
    press(u"End"_s);
    QVERIFY(logShows(*m_app, u"settings: configuration changed: other"_s));
    QVERIFY(tabTo(*m_app, u"Server URL"_s, u"preferencesDialog"_s));
    xdotool({u"type"_s, u"--delay"_s, u"10"_s, provider.baseUrl()});
    press(u"Return"_s);
    QVERIFY(logShows(*m_app, u"settings: server address saved"_s));
    QVERIFY(tabTo(*m_app, u"Other (OpenAI-compatible) API Key"_s, u"preferencesDialog"_s));
    // Pasted keys often carry a trailing space; it does not reach the keyring.
    xdotool({u"type"_s, u"--delay"_s, u"10"_s, key + u" "_s});
    press(u"Return"_s);
    QVERIFY(logShows(*m_app, u"settings: API key saved"_s));
    // The model for the tier the tone transforms use, from the served listing.
    QVERIFY(tabTo(*m_app, u"Standard Model"_s, u"preferencesDialog"_s));
    press(u"space"_s);
    QVERIFY(logShows(*m_app, u"settings: models listed: 2"_s));
    QVERIFY(logShows(*m_app, u"in modelPicker"_s));
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"zeta"_s});
    QTest::qWait(200);
    press(u"Down"_s);
    QVERIFY(logShows(*m_app, u"settings: focus Models in modelPicker"_s));
    press(u"Return"_s);
    QVERIFY(waitUntil([&] {
        return readFile(m_app->configDir() + u"/halvark/quellor-text.conf"_s)
            .contains(u"zeta-chat"_s);
    }));
    press(u"Escape"_s);
    QVERIFY(logShows(*m_app, u"settings: closed"_s));
    // Nothing of the key is in the settings file or the log.
    QVERIFY(!readFile(m_app->configDir() + u"/halvark/quellor-text.conf"_s).contains(key));
    QVERIFY(!m_app->log().contains(key));

    m_editor->focusAndSelectAll();
    press(u"ctrl+shift+comma"_s);
    QVERIFY(paletteFocused());
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"formal"_s});
    QTest::qWait(300);
    press(u"Return"_s);
    QVERIFY(waitUntil([&] { return provider.chatRequestCount() == 1; }));
    QCOMPARE(provider.lastChatHeader("authorization"), "Bearer " + key.toUtf8());
    QCOMPARE(provider.lastChatBody().value(u"model"_s).toString(), u"zeta-chat"_s);
    QVERIFY(waitUntil([&] { return m_app->log().contains(u"palette: run ended"_s); }));
    press(u"Return"_s);
    QCOMPARE(m_editor->saveAndRead(), u"Dear colleagues, alpha beta gamma.\n"_s);

    // The run is on the Usage page, priced by the listing: 100K in at $2/M, 20K out at $8/M.
    const ProcessResult usage = m_app->startAgain({u"settings"_s, u"usage"_s});
    QCOMPARE(usage.exitCode, 0);
    QVERIFY(logShows(*m_app, u"settings: usage shown: 1"_s));
    QVERIFY(logShows(*m_app,
                     u"settings: usage by task: tone.formal = $0.36  (100.0K in / 20.0K out)"_s));
    QVERIFY(logShows(*m_app,
                     u"settings: usage by model: zeta-chat = $0.36  (100.0K in / 20.0K out)"_s));
}

void TestDesktopE2e::anArgumentPromptKeepsTheKeyboardInThePalette()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    LoopbackHttpServer server;
    FakeProvider ollama(server, FakeProvider::Protocol::ollama);
    ollama.answer({{u"Salve,"_s, u" alpha beta gamma."_s}, FakeProvider::Usage{12, 6}, 0, 0});
    const QString config = ollamaConfig(ollama);
    m_app->writeSettings([&config](PreferencesStore& store) {
        store.set(prefs::aiModelConfig, std::optional<QString>(config));
    });
    m_editor = std::make_unique<Editor>(m_dir->filePath(u"notes.txt"_s), u"mousepad"_s);
    QVERIFY2(m_editor->isOpen(), "mousepad did not open");
    QVERIFY(m_app->start());
    m_editor->focusAndSelectAll();
    press(u"ctrl+shift+comma"_s);
    QVERIFY(paletteFocused());
    const QString palette = visibleAppWindow();
    const qsizetype searched = m_app->log().count(u"palette: searched"_s);
    const QString query = u"translate to"_s;
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, query});
    QVERIFY(waitUntil(
        [&] { return m_app->log().count(u"palette: searched"_s) >= searched + query.size(); }));
    press(u"Return"_s);
    QVERIFY(logShows(*m_app, u"palette: argument asked"_s));
    // The question is asked inside the palette: the window manager still calls it active.
    QTest::qWait(300);
    QVERIFY(isActive(palette));
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"Latin"_s});
    press(u"Return"_s);
    QVERIFY(logShows(*m_app, u"palette: argument given"_s));
    QVERIFY(logShows(*m_app, u"palette: run ended"_s));
    // After the question the palette still has the keyboard: Enter accepts the result
    // (it once reached the editor and replaced the selection with a newline).
    QVERIFY(isActive(palette));
    press(u"Return"_s);
    QVERIFY(waitUntil([] { return visibleAppWindow().isEmpty(); }));
    // The answer replaces the whole selection, its line end too.
    QCOMPARE(m_editor->saveAndRead(), u"Salve, alpha beta gamma."_s);
    QCOMPARE(ollama.chatRequestCount(), 1);
    QVERIFY(QJsonDocument(ollama.lastChatBody()).toJson().contains("Latin"));
    QVERIFY(waitUntil([] { return QGuiApplication::clipboard()->text() == u"earlier"; }));
}

void TestDesktopE2e::settingsOpenedAtStartHoldsTheKeysAndGoesWithTheWindow()
{
    if (untrustedDisplay())
        QSKIP("needs a display where capture works");
    m_editor = std::make_unique<Editor>(m_dir->filePath(u"notes.txt"_s), u"mousepad"_s);
    QVERIFY2(m_editor->isOpen(), "mousepad did not open");
    m_app->writeSettings([](PreferencesStore&) {});
    // Started as the desktop entry's "Settings" action starts it.
    QVERIFY(m_app->start({u"settings"_s, u"ai"_s}));
    QVERIFY(logShows(*m_app, u"settings: opened ai"_s));
    QString window;
    QVERIFY(waitUntil([&] { return !(window = visibleAppWindow()).isEmpty(); }));
    QVERIFY(waitUntil([&] { return isActive(window); }));
    // The full window places its own focus once shown; Settings keeps it.
    QTest::qWait(500);
    QVERIFY2(lastFocus(*m_app).endsWith(u" in preferencesDialog"_s), qPrintable(lastFocus(*m_app)));
    // What is typed goes to Settings, and Escape closes it.
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"sk-typed"_s});
    press(u"Escape"_s);
    QVERIFY(logShows(*m_app, u"settings: closed"_s));
    // The window behind has the keys back, and its Input pane holds only what is typed now.
    QTest::qWait(300);
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"note"_s});
    press(u"ctrl+a"_s);
    press(u"ctrl+c"_s);
    QVERIFY(waitUntil([] { return QGuiApplication::clipboard()->text() == u"note"; }, 5000));
    QGuiApplication::clipboard()->setText(u"earlier"_s);

    // Settings again, then the window is closed with it open: Settings closes with it.
    QCOMPARE(m_app->startAgain({u"settings"_s, u"ai"_s}).exitCode, 0);
    QVERIFY(waitUntil([&] { return m_app->log().count(u"settings: opened ai"_s) == 2; }));
    bringToFront(window);
    QVERIFY(waitUntil([&] { return isActive(window); }));
    press(u"alt+F4"_s);
    QVERIFY(waitUntil([] { return visibleAppWindow().isEmpty(); }));
    QVERIFY(waitUntil([&] { return m_app->log().count(u"settings: closed"_s) == 2; }));

    // The palette afterwards is the palette alone, with the keys.
    m_editor->focusAndSelectAll();
    press(u"ctrl+shift+comma"_s);
    QVERIFY(paletteFocused());
    QVERIFY(!xdotool({u"getwindowgeometry"_s, visibleAppWindow()}).contains(u"1000x700"_s));
    const qsizetype searched = m_app->log().count(u"palette: searched"_s);
    xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"upper"_s});
    QVERIFY(waitUntil([&] { return m_app->log().count(u"palette: searched"_s) >= searched + 5; }));
    press(u"Return"_s);
    QVERIFY(logShows(*m_app, u"palette: run ended"_s));
    press(u"Return"_s);
    QVERIFY(waitUntil([] { return visibleAppWindow().isEmpty(); }));
    QCOMPARE(m_editor->saveAndRead(), u"ALPHA BETA GAMMA\n"_s);
    QCOMPARE(m_app->log().count(u"settings: opened"_s), 2);
}

QTEST_MAIN(TestDesktopE2e)
#include "tst_desktop_e2e.moc"
