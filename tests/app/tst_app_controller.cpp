// SPDX-License-Identifier: MIT
#include "app/app_controller.h"
#include "app/core/database/history_dao.h"
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/services/platform/app_actions.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/services/platform/hotkey_service.h"
#include "app/services/platform/tray_service.h"
#include "halvark_updates/update_scheduler.h"
#include "tests/support/await_future.h"
#include "tests/support/desktop_state.h"
#include "tests/support/loopback_http_server.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs AppController against the scripted desktop of DesktopState and checks what follows from a
// hotkey press, a menu call, a tray entry or a start. init builds a fresh set for each test and
// cleanup takes it down. A test usually stores its settings, calls start, scripts the selection
// and then presses a chord. Time comes from m_now, so the controller's time limits pass only when
// a test moves it. QTRY checks wait for asynchronous work, while plain ones demand that the result
// is there at once.
KeyChord chord(int key, QStringList modifiers)
{
    return KeyChord::create(KeyboardKey::logical(std::uint32_t(key)), std::move(modifiers));
}

} // namespace

class TestAppController : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void globalHotkeyCapturesAndOpensThePalette();
    void aSecondPressExpandsOnlyOnceThePaletteSettled();
    void withoutCaptureAbilityNothingIsCaptured();
    void skipPreviewHotkeyTransformsWithoutAWindow();
    void skipPreviewHotkeyOnBadInputPastesNothingAndShowsWhy();
    void otherTransformHotkeysOpenThePaletteWithARunRequest_data();
    void otherTransformHotkeysOpenThePaletteWithARunRequest();
    void transformHotkeyWhileThePaletteIsOpenRunsThere();
    void hotkeysFollowSettingsAndRecording();
    void firstShowDependsOnHowTheProgramStarted();
    void withoutATrayAStartOpensNoWindowAndSaysSoOnce_data();
    void withoutATrayAStartOpensNoWindowAndSaysSoOnce();
    void closeHidesAndOnlyUserResizesAreStored();
    void menuCallsFromTheHostRunTheActions();
    void trayOffersLaunchAtLoginAndFollowsItsState();
    void trayIconLeavesNoFileInTheSharedTemporaryFolder();
    void trayAnnouncesWhatTheBackgroundCheckFound();
    void anotherUpdateChannelNeverChecksNorShowsUpdateEntries();

private:
    void start();
    void selectInEditor(const QString& text);
    void press(const QString& chordName);

    // Owns the state and the fakes. The raw pointers below point into it, so they are valid only
    // between init and cleanup, and it has to outlive the actions and the controller built from
    // it.
    std::unique_ptr<DesktopState> m_desktop;
    StateContainer* m_state = nullptr;
    FakeHost* m_host = nullptr;
    FakeHotkeyFacility* m_hotkeys = nullptr;
    ScriptedKeystrokes* m_keys = nullptr;
    RecordingWindow* m_window = nullptr;
    std::unique_ptr<AppActions> m_actions;
    std::unique_ptr<AppController> m_controller;
    QList<QUrl> m_opened;
    // The clock handed to the controller, in milliseconds. Tests add to it to let a settle or
    // guard period pass without really waiting.
    qint64 m_now = 1'000'000;
};

void TestAppController::init()
{
    m_desktop = std::make_unique<DesktopState>(this);
    m_state = &m_desktop->state;
    m_host = &m_desktop->host;
    m_hotkeys = &m_desktop->hotkeys;
    m_keys = &m_desktop->keys;
    m_window = &m_desktop->window;
    // Links are recorded and reported as opened, so no browser starts during a test.
    m_actions = std::make_unique<AppActions>(*m_state, [this](const QUrl& url) {
        m_opened.append(url);
        return true;
    });
    m_controller = std::make_unique<AppController>(*m_state, *m_actions, [this] { return m_now; });
    // A known earlier content lets tests see whether a capture or paste put the clipboard back.
    QGuiApplication::clipboard()->setText(u"earlier"_s);
    m_opened.clear();
}

void TestAppController::cleanup()
{
    // Disposal is asynchronous, so it is awaited while the state and the fakes still exist. The
    // resets then run from the dependent objects to their owner.
    if (m_controller)
        awaitFuture(m_controller->dispose());
    m_controller.reset();
    m_actions.reset();
    m_desktop.reset();
}

void TestAppController::start()
{
    QSignalSpy shown(m_controller.get(), &AppController::firstShowDone);
    m_controller->initialize();
    QVERIFY(shown.wait());
    // This waits for the default chord, so a test that stores another capture hotkey beforehand
    // cannot use start and has to initialize the controller itself.
    QTRY_VERIFY(m_hotkeys->registered().contains(u"Ctrl+Shift+,"_s));
}

// Scripts the editor's answer to the copy keystroke; the clipboard does not change until that
// keystroke is sent. With an empty text the callback leaves the clipboard alone, as an editor does
// when nothing is selected.
void TestAppController::selectInEditor(const QString& text)
{
    m_keys->onCopy = [text] {
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
    };
}

void TestAppController::press(const QString& chordName)
{
    m_hotkeys->press(chordName);
}

void TestAppController::globalHotkeyCapturesAndOpensThePalette()
{
    start();
    // A manual start shows the full window first.
    QVERIFY(m_window->visible);
    QVERIFY(!m_window->paletteForm);
    selectInEditor(u"selected words"_s);
    press(u"Ctrl+Shift+,"_s);
    QTRY_VERIFY(m_state->appModeProvider().value() == AppMode::palette);
    QCOMPARE(m_state->capturedTextProvider().value(), u"selected words"_s);
    QVERIFY(m_window->visible);
    QVERIFY(m_window->paletteForm);
    QCOMPARE(m_window->bounds.size(), QSize(550, 450)); // the stored palette size
    QCOMPARE(m_state->paletteShowRequestProvider().value(), 1);
    QVERIFY(m_host->calls.contains(u"rememberFrontApp"_s));
    // The copy replaced the clipboard with the selection, so finding the earlier text here shows
    // that the capture restored it.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"earlier"_s);
}

void TestAppController::aSecondPressExpandsOnlyOnceThePaletteSettled()
{
    start();
    selectInEditor(u"text"_s);
    press(u"Ctrl+Shift+,"_s);
    QTRY_COMPARE(m_state->paletteShowRequestProvider().value(), 1);
    // The clock has not moved since the palette opened, so this press comes one millisecond before
    // the settle time is over and must be ignored.
    m_now += AppController::kPaletteSettleMs - 1;
    press(u"Ctrl+Shift+,"_s);
    // A wrong reaction could arrive late, so the test gives it time to show before checking that
    // nothing happened.
    QTest::qWait(50);
    QCOMPARE(m_state->paletteExpandRequestProvider().value(), 0);
    QCOMPARE(m_keys->copies, 1); // nothing captured again
    // Now exactly kPaletteSettleMs has passed, which already counts as settled. The press expands
    // the open palette at once and sends no second copy keystroke.
    m_now += 1;
    press(u"Ctrl+Shift+,"_s);
    QCOMPARE(m_state->paletteExpandRequestProvider().value(), 1);
    QCOMPARE(m_keys->copies, 1);

    // Hidden again (the user went back to the editor): the next press captures anew.
    m_window->visible = false;
    press(u"Ctrl+Shift+,"_s);
    QTRY_COMPARE(m_state->paletteShowRequestProvider().value(), 2);
    QCOMPARE(m_keys->copies, 2);
}

void TestAppController::withoutCaptureAbilityNothingIsCaptured()
{
    m_host->trusted = false;
    int shownDialogs = 0;
    // Stands in for the real dialog: it counts how often it is asked for and answers at once, so
    // nothing blocks the test.
    m_actions->setDialogPresenter(AppActions::Dialog::accessibilityRequired, [&](const QVariant&) {
        ++shownDialogs;
        return MethodChannel::answer();
    });
    start();
    selectInEditor(u"text"_s);
    // QTest fails a test whose expected message never comes, so this line also checks that the
    // refusal is logged.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"Capture is not possible"_s));
    press(u"Ctrl+Shift+,"_s);
    QTRY_COMPARE(shownDialogs, 1);
    QCOMPARE(m_keys->copies, 0);
    QCOMPARE(m_state->appModeProvider().value(), AppMode::fullWindow);
}

void TestAppController::skipPreviewHotkeyTransformsWithoutAWindow()
{
    m_host->launchedAtLogin = true; // no window at start
    awaitFuture(m_state->transformHotkeysProvider().setFor(
        TransformHotkey{u"case.upper"_s, chord(Qt::Key_U, {u"control"_s, u"alt"_s}), true}));
    start();
    // start waits only for the capture chord, so the transform's own chord needs a separate wait
    // before it can be pressed.
    QTRY_VERIFY(m_hotkeys->registered().contains(u"Ctrl+Alt+U"_s));
    selectInEditor(u"make me loud"_s);
    press(u"Ctrl+Alt+U"_s);
    QTRY_COMPARE(m_keys->pastedTexts, QStringList{u"MAKE ME LOUD"_s});
    QVERIFY(!m_window->calls.contains(u"show"_s));
    // The result appears in the list of pastes before the clipboard is necessarily back to its old
    // content, hence the second wait.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"earlier"_s);
    // The text went straight from capture to paste, so the palette's captured text stays empty,
    // yet the run is still recorded in the history.
    QCOMPARE(m_state->capturedTextProvider().value(), QString());
    const auto history = awaitFuture(m_state->historyDaoProvider().recentHistory());
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().transformId, u"case.upper"_s);
    QCOMPARE(history.first().outputText, u"MAKE ME LOUD"_s);
}

void TestAppController::skipPreviewHotkeyOnBadInputPastesNothingAndShowsWhy()
{
    m_host->launchedAtLogin = true;
    awaitFuture(m_state->transformHotkeysProvider().setFor(
        TransformHotkey{u"dev.json_format"_s, chord(Qt::Key_J, {u"control"_s, u"alt"_s}), true}));
    start();
    QTRY_VERIFY(m_hotkeys->registered().contains(u"Ctrl+Alt+J"_s));
    selectInEditor(u"{not json"_s);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"dev.json_format met input it cannot"_s));
    press(u"Ctrl+Alt+J"_s);
    // The palette opens on the transform to show its report, and runs it without pasting.
    QTRY_VERIFY(m_state->paletteRunRequestProvider().value().has_value());
    const PaletteRunRequest request = *m_state->paletteRunRequestProvider().value();
    QCOMPARE(request.transformId, u"dev.json_format"_s);
    // The hotkey was stored with skip preview on, but the request must carry it switched off.
    // Otherwise the palette could paste by itself after the failed run.
    QVERIFY(!request.skipPreview);
    QCOMPARE(m_state->appModeProvider().value(), AppMode::palette);
    QCOMPARE(m_state->capturedTextProvider().value(), u"{not json"_s);
    QVERIFY(m_keys->pastedTexts.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), u"earlier"_s);
    QVERIFY(awaitFuture(m_state->historyDaoProvider().recentHistory()).isEmpty());
}

// Each row names a case that must end in the palette: nothing to transform, a transform that needs
// the palette in spite of skip preview, and a hotkey stored without skip preview.
void TestAppController::otherTransformHotkeysOpenThePaletteWithARunRequest_data()
{
    QTest::addColumn<QString>("transformId");
    QTest::addColumn<bool>("skipPreview");
    QTest::addColumn<QString>("selection");
    QTest::newRow("skip preview with nothing selected opens the palette")
        << u"case.upper"_s << true << QString();
    QTest::newRow("an AI transform never runs without the palette")
        << u"tone.formal"_s << true << u"hi there"_s;
    QTest::newRow("without skip preview the palette runs it")
        << u"case.lower"_s << false << u"ABC"_s;
}

void TestAppController::otherTransformHotkeysOpenThePaletteWithARunRequest()
{
    QFETCH(QString, transformId);
    QFETCH(bool, skipPreview);
    QFETCH(QString, selection);
    awaitFuture(m_state->transformHotkeysProvider().setFor(
        TransformHotkey{transformId, chord(Qt::Key_T, {u"control"_s, u"alt"_s}), skipPreview}));
    start();
    QTRY_VERIFY(m_hotkeys->registered().contains(u"Ctrl+Alt+T"_s));
    selectInEditor(selection);
    press(u"Ctrl+Alt+T"_s);
    QTRY_VERIFY(m_state->paletteRunRequestProvider().value().has_value());
    const PaletteRunRequest request = *m_state->paletteRunRequestProvider().value();
    QCOMPARE(request.transformId, transformId);
    // Here the flag passes through as stored, unlike the bad input case, where the controller
    // turns it off.
    QCOMPARE(request.skipPreview, skipPreview);
    QCOMPARE(request.sequence, 1);
    QCOMPARE(m_state->appModeProvider().value(), AppMode::palette);
    QCOMPARE(m_state->capturedTextProvider().value(), selection);
    QVERIFY(m_keys->pastedTexts.isEmpty());
}

void TestAppController::transformHotkeyWhileThePaletteIsOpenRunsThere()
{
    awaitFuture(m_state->transformHotkeysProvider().setFor(
        TransformHotkey{u"case.upper"_s, chord(Qt::Key_U, {u"control"_s, u"alt"_s}), true}));
    start();
    selectInEditor(u"abc"_s);
    press(u"Ctrl+Shift+,"_s);
    QTRY_COMPARE(m_state->paletteShowRequestProvider().value(), 1);
    // This hotkey has skip preview on, yet the open palette takes precedence. Its text is already
    // captured, so the request must be there right after the press, with no second copy and no
    // direct paste.
    press(u"Ctrl+Alt+U"_s);
    QVERIFY(m_state->paletteRunRequestProvider().value().has_value());
    QCOMPARE(m_state->paletteRunRequestProvider().value()->transformId, u"case.upper"_s);
    QCOMPARE(m_keys->copies, 1);
    QVERIFY(m_keys->pastedTexts.isEmpty());
}

void TestAppController::hotkeysFollowSettingsAndRecording()
{
    awaitFuture(m_state->transformHotkeysProvider().setFor(
        TransformHotkey{u"case.upper"_s, chord(Qt::Key_U, {u"meta"_s}), false}));
    // An assignment for a transform that no longer exists is dropped at start.
    awaitFuture(m_state->transformHotkeysProvider().setFor(
        TransformHotkey{u"custom.preset.gone"_s, chord(Qt::Key_G, {u"meta"_s}), false}));
    start();
    // Of the two stored assignments only the known transform is left, beside the capture chord.
    // The meta modifier appears as Super in these names.
    QTRY_COMPARE(m_hotkeys->registered(), (QStringList{u"Ctrl+Shift+,"_s, u"Super+U"_s}));
    QCOMPARE(m_state->transformHotkeysProvider().value().size(), 1);

    // While the user records a new chord, none may stay registered, or pressing an existing one
    // would trigger it instead of being recorded. Ending the recording brings back the same set.
    m_state->hotkeyRecordingActiveProvider().replace(true);
    QTRY_VERIFY(m_hotkeys->registered().isEmpty());
    m_state->hotkeyRecordingActiveProvider().replace(false);
    QTRY_COMPARE(m_hotkeys->registered(), (QStringList{u"Ctrl+Shift+,"_s, u"Super+U"_s}));

    awaitFuture(m_state->appSettingsProvider().setHotkey(chord(Qt::Key_Space, {u"alt"_s})));
    // The new capture chord replaces the old one instead of joining it, and the transform's chord
    // stays registered.
    QTRY_COMPARE(m_hotkeys->registered(), (QStringList{u"Alt+Space"_s, u"Super+U"_s}));
    awaitFuture(m_state->transformHotkeysProvider().remove(u"case.upper"_s));
    QTRY_COMPARE(m_hotkeys->registered(), QStringList{u"Alt+Space"_s});
}

void TestAppController::firstShowDependsOnHowTheProgramStarted()
{
    m_host->launchedAtLogin = true;
    start();
    // start has already waited for firstShowDone, so that signal also comes when the first show
    // decides to open no window. Checking for a missing show call is therefore meaningful here.
    QVERIFY(!m_window->calls.contains(u"show"_s));

    // Started by hand (a second start asks for the window): the full window shows.
    m_controller->onShowRequested();
    QVERIFY(m_window->visible);
    QVERIFY(!m_window->paletteForm);
    QCOMPARE(m_window->currentSize, QSize(1000, 700));
}

void TestAppController::withoutATrayAStartOpensNoWindowAndSaysSoOnce_data()
{
    QTest::addColumn<bool>("atLogin");
    QTest::addColumn<bool>("customHotkey");
    QTest::newRow("started by the user") << false << false;
    QTest::newRow("started at login, own hotkey") << true << true;
}

void TestAppController::withoutATrayAStartOpensNoWindowAndSaysSoOnce()
{
    QFETCH(bool, atLogin);
    QFETCH(bool, customHotkey);
    int backgroundAsks = 0;
    // The facilities are replaced before initialize, since the controller's start is what has to
    // find the tray missing.
    m_desktop->facilities.trayAvailable = [] {
        return false;
    };
    m_desktop->facilities.runInBackground = [&] {
        ++backgroundAsks;
    };
    m_host->launchedAtLogin = atLogin;
    awaitFuture(m_state->appSettingsProvider().setOnboardingCompleted());
    QString chordText = u"Ctrl+Shift+,"_s;
    if (customHotkey) {
        awaitFuture(m_state->appSettingsProvider().setHotkey(
            chord(Qt::Key_Space, {u"control"_s, u"alt"_s})));
        chordText = u"Ctrl+Alt+Space"_s;
    }
    // start is not used because the second row replaces the default chord it waits for.
    m_controller->initialize();
    const QString notice =
        u"Quellor Text is running — press %1 after selecting text"_s.arg(chordText);
    // The notice must name the chord in force, so the second row expects Ctrl+Alt+Space in its
    // text.
    QTRY_COMPARE(m_desktop->notices.summaries, QStringList{notice});
    QCOMPARE(backgroundAsks, 1);
    QVERIFY(!m_window->calls.contains(u"show"_s));
    QCOMPARE(m_desktop->notices.actionLabel, u"Open Quellor Text"_s);

    // The notification's action opens the full window.
    m_desktop->notices.action();
    QVERIFY(m_window->visible);
    QVERIFY(!m_window->paletteForm);

    // The next start is as quiet and says nothing again.
    awaitFuture(m_controller->dispose());
    m_window->visible = false;
    m_window->calls.clear();
    // A second controller over the same state plays the next start of the program: what the first
    // one stored is still there, while the window's record was cleared above.
    m_controller = std::make_unique<AppController>(*m_state, *m_actions, [this] { return m_now; });
    QSignalSpy shown(m_controller.get(), &AppController::firstShowDone);
    m_controller->initialize();
    QVERIFY(shown.wait());
    // The request to run in the background is repeated on each start, but the number of notices
    // stays at one.
    QCOMPARE(backgroundAsks, 2);
    QCOMPARE(m_desktop->notices.summaries.size(), 1);
    QVERIFY(!m_window->calls.contains(u"show"_s));
    // A second start of the program asks for the window: it shows.
    m_controller->onShowRequested();
    QVERIFY(m_window->visible);
}

void TestAppController::closeHidesAndOnlyUserResizesAreStored()
{
    start();
    m_controller->onWindowCloseRequested();
    QVERIFY(!m_window->visible);

    selectInEditor(u"x"_s);
    press(u"Ctrl+Shift+,"_s);
    QTRY_COMPARE(m_state->paletteShowRequestProvider().value(), 1);
    // The palette's own resize while opening is not the user's.
    m_window->currentSize = QSize(700, 500);
    m_controller->onWindowResized();
    QCOMPARE(m_state->appSettingsProvider().value().paletteSize, (PaletteSize{550, 450}));
    // Once exactly kResizeGuardMs has passed, the same call counts as the user's resize and 700 by
    // 500 is stored.
    m_now += AppController::kResizeGuardMs;
    m_controller->onWindowResized();
    QCOMPARE(m_state->appSettingsProvider().value().paletteSize, (PaletteSize{700, 500}));
}

void TestAppController::menuCallsFromTheHostRunTheActions()
{
    start();
    // Plays the host's side of the menu channel: a known method runs its action and is answered
    // with an empty value.
    QCOMPARE(awaitFuture(m_host->hostMenu->invokeMethod(u"openDocumentation"_s)), QVariant());
    QCOMPARE(m_opened, QList<QUrl>{AppActions::documentationUrl()});
    QVERIFY(m_opened.first().path().endsWith(u"/quellor-text/docs/"_s));
    // A method this side does not know is answered as such, never as done.
    try {
        awaitFuture(m_host->hostMenu->invokeMethod(u"somethingNew"_s));
        QFAIL("an unknown method was answered as done");
    } catch (const ChannelException& error) {
        // awaitFuture rethrows the channel's error here, and its kind tells a method nobody
        // handles from one that ran and failed.
        QCOMPARE(error.kind(), ChannelException::Kind::notImplemented);
    }
    QCOMPARE(m_opened.size(), 1);
    // The About action asks the host for its panel.
    awaitFuture(m_actions->showAbout());
    QVERIFY(m_host->calls.contains(u"showAboutPanel"_s));
}

void TestAppController::trayOffersLaunchAtLoginAndFollowsItsState()
{
    start();
    // The tray may not exist yet when start returns, so the pointer is awaited before it is
    // dereferenced.
    QTRY_VERIFY(m_controller->tray());
    TrayService& tray = *m_controller->tray();
    QVERIFY(tray.state().launchAtLoginSupported);
    QVERIFY(!tray.state().launchAtLoginChecked);
    tray.activate(u"launch_at_login"_s);
    // The check mark follows asynchronously after the entry is activated, so it is awaited; the
    // next line confirms that the host was really switched.
    QTRY_VERIFY(tray.state().launchAtLoginChecked);
    QVERIFY(m_host->autostartEnabled);

    QSignalSpy quit(m_controller.get(), &AppController::quitRequested);
    tray.activate(u"quit"_s);
    QCOMPARE(quit.count(), 1);
    // The signal's argument is the exit code, and quitting from the tray counts as a normal end.
    QCOMPARE(quit.first().first().toInt(), 0);
}

void TestAppController::trayIconLeavesNoFileInTheSharedTemporaryFolder()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    // The variable belongs to the whole process, so its value is kept and put back as soon as the
    // tray exists; later tests must not point to a folder that is gone.
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    start();
    QTRY_VERIFY(m_controller->tray());
    // qgetenv returns an empty array for an unset variable too, so an empty value is restored by
    // unsetting it.
    if (previous.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previous);
    // Without a loaded icon the empty folder would prove nothing.
    QVERIFY(!m_controller->tray()->icon()->icon().isNull());
    QCOMPARE(QDir(temporary.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
}

void TestAppController::trayAnnouncesWhatTheBackgroundCheckFound()
{
    LoopbackHttpServer releases;
    releases.route("GET", "/quellor-text/latest.json", [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{200, {}, {R"({"version":"1.4.0"})"}};
    });
    // The configuration is replaced before start, so that the background check asks the local
    // server.
    m_state->overrideUpdateConfig(DesktopState::updateConfig(releases.baseUrl()));
    start();
    QTRY_VERIFY(m_controller->tray());
    TrayService& tray = *m_controller->tray();
    QVERIFY(tray.state().showUpdateItems);
    QTRY_COMPARE(tray.state().availableVersion, std::optional(u"1.4.0"_s));
    QCOMPARE(trayTooltip(tray.state()), u"Quellor Text — update available"_s);
    // The start leads to exactly one request, and the time of the check is stored with it.
    QCOMPARE(releases.requests().size(), 1);
    QVERIFY(m_state->preferencesStoreProvider().value(prefs::lastUpdateCheckAt).has_value());
    tray.activate(u"update_available"_s);
    QCOMPARE(m_opened, QList<QUrl>{AppActions::changelogUrl()});

    // Dismissing the update must clear the tray's entry state and its tooltip at once, so no wait
    // is used.
    m_state->updateSchedulerProvider().dismiss();
    QCOMPARE(tray.state().availableVersion, std::nullopt);
    QCOMPARE(trayTooltip(tray.state()), u"Quellor Text"_s);
}

void TestAppController::anotherUpdateChannelNeverChecksNorShowsUpdateEntries()
{
    LoopbackHttpServer releases;
    releases.route("GET", "/quellor-text/latest.json", [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{200, {}, {R"({"version":"1.4.0"})"}};
    });
    m_state->overrideUpdateConfig(
        DesktopState::updateConfig(releases.baseUrl(), UpdateChannel::managed));
    start();
    QTRY_VERIFY(m_controller->tray());
    TrayService& tray = *m_controller->tray();
    // The scheduler does run on this channel, so the missing requests below come from the channel
    // and not from a scheduler that never started.
    QVERIFY(m_state->updateSchedulerProvider().isStarted());
    // Hands the tray a version directly, to show that the menu and the tooltip stay silent even
    // when an update is known.
    tray.setAvailableUpdate(u"1.4.0"_s);
    for (const TrayMenuEntry& entry : buildTrayMenu(tray.state())) {
        QVERIFY(entry.key != u"check_updates");
        QVERIFY(entry.key != u"update_available");
    }
    QCOMPARE(trayTooltip(tray.state()), u"Quellor Text"_s);
    // Gives an unwanted request time to reach the server before they are counted.
    QTest::qWait(100);
    QCOMPARE(releases.requests().size(), 0);
}

// Creates the application object that the clipboard and the tray icon need, then runs each test
// slot between init and cleanup.
QTEST_MAIN(TestAppController)
#include "tst_app_controller.moc"
