// SPDX-License-Identifier: MIT
// The desktop-portal clients of the Wayland backend (global shortcuts, the remote-desktop
// keyboard) against a portal on a private session bus (fake_portal, which speaks the
// interfaces' documented messages), started and ended by each test.
#include "app/services/platform/hotkey_service.h"
#include "host/wayland/portal_global_shortcuts.h"
#include "host/wayland/portal_remote_desktop.h"
#include "tests/support/await_future.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The data table below stores these types in its columns and QFETCH takes them out again, both
// through Qt's metatype system.
Q_DECLARE_METATYPE(xdg_shortcuts::ShiftedKeys)
Q_DECLARE_METATYPE(KeyChord)

namespace {

// The bus name that the fake portal takes. Whether it is registered tells the tests if a portal is
// there.
const QString kPortal = u"org.freedesktop.portal.Desktop"_s;

// Builds a chord from a logical key, one named by its symbol. The rows about recorded keys call
// KeyChord::create with a physical key instead.
KeyChord chord(Qt::Key key, QStringList modifiers)
{
    return KeyChord::create(KeyboardKey::logical(key), std::move(modifiers));
}

// The fake portal, and what it was asked.
class FakePortal {
public:
    // The arguments choose how the portal behaves, such as refusing binds. Waiting for "ready"
    // lets a test create its clients against a portal that already answers.
    explicit FakePortal(QStringList arguments = {})
    {
        m_process.start(QStringLiteral(FAKE_PORTAL_EXECUTABLE), arguments);
        m_process.waitForStarted();
        QTRY_VERIFY_WITH_TIMEOUT(output().contains(u"ready"_s), 10000);
    }
    ~FakePortal() { stop(); }

    // Reading takes the new output off the process, so it is added to what came before and the
    // whole history is split again. New output arrives only as the event loop turns or the process
    // is waited on, which is why tests poll this inside QTRY macros or after waiting for an
    // answer.
    QStringList calls()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output.split(u'\n', Qt::SkipEmptyParts);
    }
    QString output()
    {
        // Called for its side effect of moving the pending output into the history; the list it
        // returns is not needed.
        calls();
        return m_output;
    }
    // Keeps the order of arrival and counts from the start of this portal process, so the size of
    // the result tells how often a call was made in the whole test.
    QStringList callsStartingWith(const QString& prefix)
    {
        QStringList found;
        for (const QString& call : calls()) {
            if (call.startsWith(prefix))
                found.append(call);
        }
        return found;
    }
    // The line end closes the command. The write is buffered and leaves as the event loop turns,
    // so callers wait for the effect instead of checking it at once.
    void command(const QByteArray& line) { m_process.write(line + '\n'); }
    // Ends the portal by closing its input and kills it if it has not gone within three seconds.
    // Returns at once when the process is not running, so the destructor may follow an explicit
    // stop.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished();
        // The process may be gone a moment before the bus drops its name. The next portal needs
        // that name free, and the test without a portal needs nobody to hold it.
        QTRY_VERIFY_WITH_TIMEOUT(
            !QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal), 5000);
    }

private:
    QProcess m_process;
    QString m_output;
};

} // namespace

// Tests that need a portal start their own with the behaviour they want, so recorded calls and
// sessions do not carry over from one test to the next. They declare the portal before its clients
// and the shortcuts before the service that uses them; destruction runs the other way round, so
// nothing outlives what it refers to.
class TestWaylandPortals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyChordIsBoundOnceInOneSessionWithItsDescription();
    void anActivationRunsTheChordsHandler();
    void aChangedSetIsBoundAgain();
    void aRefusedBindIsReportedAndTheRestGoesOn();
    void aChordAddedWhileTheSessionIsMadeGoesInTheFirstBind();
    void aRetryClosesTheSessionItLeaves();
    void aChordTheDesktopDidNotBindIsNotClaimed_data();
    void aChordTheDesktopDidNotBindIsNotClaimed();
    void aPortalThatGoesAwayAndComesBackGetsTheSetAgain();
    void aPortalThatBindsAtCreationIsTakenAtItsWord();
    void triggersAreWrittenAsTheDesktopMatchesThem_data();
    void triggersAreWrittenAsTheDesktopMatchesThem();
    void withoutThePortalRegistrationSaysWhatToDoInstead();
    void theKeyboardIsAskedForOnceAndItsTokenKept();
    void aCancelledRequestIsNotAskedAgainThisRun();
    void aSessionTheDesktopClosesStopsTheKeys();
};

void TestWaylandPortals::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a session bus (run through dbus-run-session)");
    // With a real portal on the bus, the clients would talk to that one and the recorded calls
    // would mean nothing.
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal));
}

void TestWaylandPortals::everyChordIsBoundOnceInOneSessionWithItsDescription()
{
    FakePortal portal;
    PortalGlobalShortcuts shortcuts;
    QVERIFY(shortcuts.isAvailable());
    QSignalSpy bound(&shortcuts, &PortalGlobalShortcuts::bound);
    HotkeyService service(
        shortcuts, [] {}, [](const QString&) {});
    // Only case.upper has a name here. For case.lower the lookup gives an empty string, and the
    // description expected below falls back to the id.
    service.setTransformNames(
        [](const QString& id) { return id == u"case.upper" ? u"UPPERCASE"_s : QString(); });
    // No chord given stands for the default one, which the bind below shows as CTRL+SHIFT+comma.
    service.registerHotkey(std::nullopt);
    service.registerTransformHotkeys(
        {TransformHotkey{u"case.upper"_s, chord(Qt::Key_U, {u"control"_s, u"alt"_s}), true},
         TransformHotkey{u"case.lower"_s, chord(Qt::Key_L, {u"control"_s, u"alt"_s}), false}});
    QVERIFY(bound.wait(5000));
    // The signal's argument tells whether the bind succeeded.
    QCOMPARE(bound.constFirst().constFirst().toBool(), true);
    QCOMPARE(portal.callsStartingWith(u"GlobalShortcuts.CreateSession"_s).size(), 1);
    const QStringList binds = portal.callsStartingWith(u"GlobalShortcuts.BindShortcuts"_s);
    // Three chords were registered by two calls, yet they must reach the portal as one set in one
    // bind.
    QCOMPARE(binds.size(), 1);
    // After the session come the entries, each written as id=trigger|description. Transform ids
    // carry the prefix "transform:", which keeps them apart from "palette".
    QCOMPARE(binds.constFirst(),
             u"GlobalShortcuts.BindShortcuts known-session "
             "palette=CTRL+SHIFT+comma|Open the Quellor Text palette on the selected text;"
             "transform:case.upper=CTRL+ALT+u|Quellor Text: UPPERCASE;"
             "transform:case.lower=CTRL+ALT+l|Quellor Text: case.lower"_s);
    // This is the portal's side of the answer: the trigger it reports for the id, not the chord
    // that was asked for.
    QCOMPARE(shortcuts.boundTriggers().value(u"palette"_s), u"CTRL+SHIFT+comma"_s);
}

void TestWaylandPortals::anActivationRunsTheChordsHandler()
{
    FakePortal portal;
    PortalGlobalShortcuts shortcuts;
    QSignalSpy bound(&shortcuts, &PortalGlobalShortcuts::bound);
    int palette = 0;
    QStringList transforms;
    HotkeyService service(
        shortcuts, [&palette] { ++palette; },
        [&transforms](const QString& id) { transforms.append(id); });
    service.registerHotkey(std::nullopt);
    service.registerTransformHotkeys(
        {TransformHotkey{u"case.upper"_s, chord(Qt::Key_U, {u"control"_s}), true}});
    QVERIFY(bound.wait(5000));
    // The portal knows the prefixed id; the handler must get the bare "case.upper".
    portal.command("activate transform:case.upper");
    QTRY_COMPARE_WITH_TIMEOUT(transforms, QStringList{u"case.upper"_s}, 5000);
    portal.command("activate palette");
    QTRY_COMPARE_WITH_TIMEOUT(palette, 1, 5000);
    // An id nobody bound does nothing, nor does the signal from another program than the
    // portal.
    portal.command("activate transform:gone");
    portal.command("impostor palette");
    // That nothing happens cannot be polled for, so the loop runs for a fixed time in which a
    // wrong activation could arrive. The counts must then still be those of the two real ones.
    QTest::qWait(200);
    QCOMPARE(transforms.size(), 1);
    QCOMPARE(palette, 1);
}

void TestWaylandPortals::aChangedSetIsBoundAgain()
{
    FakePortal portal;
    PortalGlobalShortcuts shortcuts;
    QSignalSpy bound(&shortcuts, &PortalGlobalShortcuts::bound);
    HotkeyService service(
        shortcuts, [] {}, [](const QString&) {});
    service.registerHotkey(std::nullopt);
    QVERIFY(bound.wait(5000));
    // The user picked another chord in the settings.
    service.registerHotkey(chord(Qt::Key_Space, {u"control"_s, u"alt"_s}));
    // Waits for a further emission, so the first bind's signal cannot satisfy it.
    QVERIFY(bound.wait(5000));
    const QStringList binds = portal.callsStartingWith(u"GlobalShortcuts.BindShortcuts"_s);
    // The second bind carries the new chord and no trace of the old comma, and it goes to the
    // session that is already open.
    QCOMPARE(binds.size(), 2);
    QVERIFY(binds.at(1).contains(u"palette=CTRL+ALT+space|"_s));
    QVERIFY(!binds.at(1).contains(u"comma"_s));
    QCOMPARE(portal.callsStartingWith(u"GlobalShortcuts.CreateSession"_s).size(), 1);
}

void TestWaylandPortals::aRefusedBindIsReportedAndTheRestGoesOn()
{
    // This test registers with the client directly, without HotkeyService, so the retry counted
    // below is the client's own.
    FakePortal portal({u"--refuse-bind"_s});
    PortalGlobalShortcuts shortcuts;
    QSignalSpy bound(&shortcuts, &PortalGlobalShortcuts::bound);
    // Has to be set before the message comes. It is also a check: Qt Test fails the test if an
    // expected message never appears.
    QTest::ignoreMessage(QtWarningMsg, "[Quellor Text] The desktop refused the global shortcuts");
    shortcuts.registerHotkey(chord(Qt::Key_Comma, {u"control"_s}), HotkeyService::globalPurpose(),
                             [] {});
    QVERIFY(bound.wait(5000));
    // The signal comes for a refusal too, carrying false, so whoever waits for it is not left
    // hanging.
    QCOMPARE(bound.constLast().constFirst().toBool(), false);
    // Tried once more on a fresh session, then left alone.
    QCOMPARE(portal.callsStartingWith(u"GlobalShortcuts.BindShortcuts"_s).size(), 2);
}

void TestWaylandPortals::aChordAddedWhileTheSessionIsMadeGoesInTheFirstBind()
{
    // A portal that takes one bind per session, and takes its time making the session.
    FakePortal portal({u"--slow-session"_s, u"--one-bind-per-session"_s});
    PortalGlobalShortcuts shortcuts;
    HotkeyService service(
        shortcuts, [] {}, [](const QString&) {});
    service.registerHotkey(std::nullopt);
    // Fixes the moment that matters: the portal has the request for a session but is slow to
    // answer it. The second chord is added in that gap.
    QTRY_VERIFY_WITH_TIMEOUT(
        !portal.callsStartingWith(u"GlobalShortcuts.CreateSession"_s).isEmpty(), 5000);
    service.registerTransformHotkeys(
        {TransformHotkey{u"case.upper"_s, chord(Qt::Key_U, {u"control"_s, u"alt"_s}), true}});
    // Completes once the portal's answers are in, so the registered chords can be read right after
    // it.
    awaitFuture(service.settled());
    // The chord waited for the session and went with the first bind: no second bind the
    // portal would refuse, no second session.
    const QStringList binds = portal.callsStartingWith(u"GlobalShortcuts.BindShortcuts"_s);
    QCOMPARE(binds.size(), 1);
    QVERIFY(binds.constFirst().contains(u"palette="_s));
    QVERIFY(binds.constFirst().contains(u"transform:case.upper="_s));
    QCOMPARE(portal.callsStartingWith(u"GlobalShortcuts.CreateSession"_s).size(), 1);
    // Both chords count as registered, the early one and the one added in the gap.
    QVERIFY(service.registeredHotkey().has_value());
    QCOMPARE(service.registeredTransformHotkeys().keys(), QStringList{u"case.upper"_s});
}

void TestWaylandPortals::aRetryClosesTheSessionItLeaves()
{
    FakePortal portal({u"--one-bind-per-session"_s});
    PortalGlobalShortcuts shortcuts;
    HotkeyService service(
        shortcuts, [] {}, [](const QString&) {});
    service.registerHotkey(std::nullopt);
    awaitFuture(service.settled());
    // A changed chord is refused on the bound session and bound on a fresh one.
    const KeyChord changed = chord(Qt::Key_Space, {u"control"_s, u"alt"_s});
    // The first session has used up its one bind, so this one is refused there and has to be made
    // again on a second session.
    service.registerHotkey(changed);
    awaitFuture(service.settled());
    QCOMPARE(portal.callsStartingWith(u"GlobalShortcuts.CreateSession"_s).size(), 2);
    // The whole list is compared: exactly one session is closed, the abandoned one, and the
    // session that holds the new chord stays open.
    QCOMPARE(portal.callsStartingWith(u"Session.Close"_s), QStringList{u"Session.Close open"_s});
    QCOMPARE(service.registeredHotkey(), std::optional<KeyChord>(changed));
}

void TestWaylandPortals::aPortalThatBindsAtCreationIsTakenAtItsWord()
{
    // As Plasma 5.27: only the set given with the session is bound, and a trigger the
    // desktop cannot read comes back with no key.
    FakePortal portal({u"--bind-at-create"_s, u"--keyless"_s, u"CTRL+ALT+l"_s});
    PortalGlobalShortcuts shortcuts;
    // In this form Shift is folded into the symbol it produces. The default Ctrl+Shift+comma
    // therefore goes out as CTRL+less.
    shortcuts.setTriggerForm(xdg_shortcuts::ShiftedKeys::asTyped);
    HotkeyService service(
        shortcuts, [] {}, [](const QString&) {});
    // The portal was told to give CTRL+ALT+l no key, so the case.lower chord has to end in this
    // warning.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(u"^Failed to register transform hotkey Ctrl\\+Alt\\+L "
                                            "for case.lower: the desktop gave it no key"_s));
    service.registerHotkey(std::nullopt);
    service.registerTransformHotkeys(
        {TransformHotkey{u"case.upper"_s, chord(Qt::Key_U, {u"control"_s, u"alt"_s}), true},
         TransformHotkey{u"case.lower"_s, chord(Qt::Key_L, {u"control"_s, u"alt"_s}), false}});
    awaitFuture(service.settled());
    // The set travels with the request for the session, after the session's token and without
    // descriptions.
    QCOMPARE(portal.callsStartingWith(u"GlobalShortcuts.CreateSession"_s),
             QStringList{u"GlobalShortcuts.CreateSession quellor_text_hotkeys "
                         "palette=CTRL+less;transform:case.upper=CTRL+ALT+u;"
                         "transform:case.lower=CTRL+ALT+l"_s});
    // Its BindShortcuts binds nothing and opens the desktop's settings: never called.
    QVERIFY(portal.callsStartingWith(u"GlobalShortcuts.BindShortcuts"_s).isEmpty());
    // The service keeps the chord in its own terms. Although the desktop was sent CTRL+less, the
    // registered hotkey still equals the default chord.
    QVERIFY(service.registeredHotkey() &&
            hotKeyChordEquals(*service.registeredHotkey(), HotkeyService::defaultHotKey()));
    QCOMPARE(service.registeredTransformHotkeys().keys(), QStringList{u"case.upper"_s});
    // The answers cover the chords that failed as well as those that were bound. They do not
    // follow the order of registration: case.lower comes before case.upper although it was
    // registered after it.
    const QList<HotkeyOutcome> answers = service.desktopAnswers();
    QCOMPARE(answers.size(), 3);
    QCOMPARE(answers.at(0).purposeId, u"palette"_s);
    QCOMPARE(answers.at(0).desktopTrigger, u"CTRL+less"_s);
    QCOMPARE(answers.at(1).purposeId, u"transform:case.lower"_s);
    QVERIFY(!answers.at(1).bound);

    // A changed set goes in a new session under the same token; the old one is closed.
    service.registerTransformHotkeys(
        {TransformHotkey{u"case.upper"_s, chord(Qt::Key_U, {u"control"_s, u"alt"_s}), true}});
    awaitFuture(service.settled());
    const QStringList sessions = portal.callsStartingWith(u"GlobalShortcuts.CreateSession"_s);
    QCOMPARE(sessions.size(), 2);
    QCOMPARE(sessions.at(1), u"GlobalShortcuts.CreateSession quellor_text_hotkeys "
                             "palette=CTRL+less;transform:case.upper=CTRL+ALT+u"_s);
    QCOMPARE(portal.callsStartingWith(u"Session.Close"_s), QStringList{u"Session.Close open"_s});
    QVERIFY(portal.callsStartingWith(u"GlobalShortcuts.BindShortcuts"_s).isEmpty());
    // Down from three to two: the answer for the dropped case.lower goes away with its chord.
    QCOMPARE(service.desktopAnswers().size(), 2);
}

void TestWaylandPortals::triggersAreWrittenAsTheDesktopMatchesThem_data()
{
    using xdg_shortcuts::ShiftedKeys;
    QTest::addColumn<KeyChord>("chord");
    QTest::addColumn<ShiftedKeys>("shiftedKeys");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("trigger");
    const QStringList ctrlShift{u"control"_s, u"shift"_s};
    const KeyChord comma = chord(Qt::Key_Comma, ctrlShift);
    // The comma key as recorded: the physical key, a HID usage.
    const KeyChord commaKey = KeyChord::create(KeyboardKey::physical(0x070036), ctrlShift);
    // As pressed, the trigger names the key without Shift's effect and lists Shift as a modifier.
    QTest::newRow("as pressed") << comma << ShiftedKeys::asPressed << u"us"_s
                                << u"CTRL+SHIFT+comma"_s;
    // On a US layout Shift+comma types "<". The symbol already holds the Shift, so SHIFT is left
    // out.
    QTest::newRow("as typed, US") << comma << ShiftedKeys::asTyped << u"us"_s << u"CTRL+less"_s;
    // The same chord gives another trigger here, because Shift+comma types ";" on a German layout.
    QTest::newRow("as typed, German")
        << comma << ShiftedKeys::asTyped << u"de"_s << u"CTRL+semicolon"_s;
    // The empty layout makes the test call triggerFor without one; the result expected is the US
    // one.
    QTest::newRow("as typed, no layout read")
        << comma << ShiftedKeys::asTyped << QString() << u"CTRL+less"_s;
    // A recorded physical key must end in the same trigger as the logical comma above.
    QTest::newRow("a recorded key, German")
        << commaKey << ShiftedKeys::asTyped << u"de"_s << u"CTRL+semicolon"_s;
    // Shift+1 types "!" on a US layout, whose key name is exclam.
    QTest::newRow("a digit") << chord(Qt::Key_1, ctrlShift) << ShiftedKeys::asTyped << u"us"_s
                             << u"CTRL+exclam"_s;
    // Letters and keys Shift leaves alone keep Shift.
    QTest::newRow("a letter") << chord(Qt::Key_A, ctrlShift) << ShiftedKeys::asTyped << u"us"_s
                              << u"CTRL+SHIFT+a"_s;
    QTest::newRow("a function key")
        << chord(Qt::Key_F5, {u"shift"_s}) << ShiftedKeys::asTyped << u"us"_s << u"SHIFT+F5"_s;
    // Without Shift there is nothing to fold in, so the typed form leaves the comma as it is, on a
    // German layout too.
    QTest::newRow("no Shift") << chord(Qt::Key_Comma, {u"control"_s, u"alt"_s})
                              << ShiftedKeys::asTyped << u"de"_s << u"CTRL+ALT+comma"_s;
    // A recorded key reads as the layout names it: the key right of T is Z in German.
    QTest::newRow("a recorded letter, German")
        << KeyChord::create(KeyboardKey::physical(0x07001C), QStringList{u"control"_s})
        << ShiftedKeys::asPressed << u"de"_s << u"CTRL+z"_s;
}

void TestWaylandPortals::triggersAreWrittenAsTheDesktopMatchesThem()
{
    QFETCH(KeyChord, chord);
    QFETCH(xdg_shortcuts::ShiftedKeys, shiftedKeys);
    QFETCH(QString, layout);
    QFETCH(QString, trigger);
    // Rows without a layout use the call that takes none; a row with one goes on to look it up by
    // name.
    if (layout.isEmpty()) {
        QCOMPARE(xdg_shortcuts::triggerFor(chord, shiftedKeys), trigger);
        return;
    }
    const xdg_shortcuts::KeyboardLayout keys = xdg_shortcuts::KeyboardLayout::named(layout);
    // Stops a layout that could not be loaded from showing up as a wrong trigger further down.
    QVERIFY(keys.isValid());
    QCOMPARE(xdg_shortcuts::triggerFor(chord, shiftedKeys, &keys), trigger);
    // These two checks do not depend on the row. The second shows that the desktop is recognised
    // inside a colon-separated list, not just when its name stands alone.
    QCOMPARE(xdg_shortcuts::shiftedKeysFor(u"KDE"_s), xdg_shortcuts::ShiftedKeys::asTyped);
    QCOMPARE(xdg_shortcuts::shiftedKeysFor(u"ubuntu:GNOME"_s),
             xdg_shortcuts::ShiftedKeys::asPressed);
}

void TestWaylandPortals::aChordTheDesktopDidNotBindIsNotClaimed_data()
{
    // Each row pairs a portal behaviour with whether the palette chord survives it and with the
    // reason the log must give.
    QTest::addColumn<QString>("portalOption");
    QTest::addColumn<bool>("paletteBound");
    QTest::addColumn<QString>("why");
    QTest::newRow("refused") << u"--refuse-bind"_s << false << u"the desktop refused it"_s;
    QTest::newRow("cancelled by the user")
        << u"--cancel-bind"_s << false << u"the request to bind it was cancelled"_s;
    // The palette comes first in the set, so it is the one that is bound and the transform chord
    // is left out.
    QTest::newRow("the first chord only")
        << u"--bind-first-only"_s << true << u"the desktop did not bind it"_s;
}

void TestWaylandPortals::aChordTheDesktopDidNotBindIsNotClaimed()
{
    QFETCH(QString, portalOption);
    QFETCH(bool, paletteBound);
    QFETCH(QString, why);
    FakePortal portal({portalOption});
    PortalGlobalShortcuts shortcuts;
    HotkeyService service(
        shortcuts, [] {}, [](const QString&) {});
    // The log says which chords the desktop did not bind, and why.
    if (!paletteBound) {
        // Expected only where the palette fails, because a message that never comes would fail the
        // test. The anchored start keeps this pattern from matching the transform's warning, which
        // has another word before "hotkey".
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Failed to register hotkey .*: "_s +
                                                              QRegularExpression::escape(why)));
    }
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(u"^Failed to register transform hotkey .* for "
                                            "case.upper: "_s +
                                            QRegularExpression::escape(why)));
    // The client itself also warns when the portal refuses the bind; the other two rows do not
    // expect that message.
    if (portalOption == u"--refuse-bind")
        QTest::ignoreMessage(QtWarningMsg,
                             "[Quellor Text] The desktop refused the global shortcuts");
    service.registerHotkey(std::nullopt);
    service.registerTransformHotkeys(
        {TransformHotkey{u"case.upper"_s, chord(Qt::Key_U, {u"control"_s, u"alt"_s}), true}});
    awaitFuture(service.settled());
    QCOMPARE(service.registeredHotkey().has_value(), paletteBound);
    // In all three rows the transform chord is not bound, so it must not be listed as registered.
    QVERIFY(service.registeredTransformHotkeys().isEmpty());
}

void TestWaylandPortals::aPortalThatGoesAwayAndComesBackGetsTheSetAgain()
{
    // Held by pointer so that the portal can be ended and replaced in the middle of the test while
    // the same client lives on.
    auto portal = std::make_unique<FakePortal>();
    PortalGlobalShortcuts shortcuts;
    QSignalSpy bound(&shortcuts, &PortalGlobalShortcuts::bound);
    int palette = 0;
    shortcuts.registerHotkey(chord(Qt::Key_Comma, {u"control"_s, u"shift"_s}),
                             HotkeyService::globalPurpose(), [&palette] { ++palette; });
    QVERIFY(bound.wait(5000));
    portal.reset();
    // The new portal starts only after the client has noticed the loss. Otherwise the return might
    // not be seen as one.
    QTRY_VERIFY_WITH_TIMEOUT(!shortcuts.isAvailable(), 5000);
    portal = std::make_unique<FakePortal>();
    // The test registers nothing again, so this bind must come from the client's own memory of the
    // set.
    QVERIFY(bound.wait(5000));
    QCOMPARE(bound.constLast().constFirst().toBool(), true);
    // The new process has an empty history, so a count of one means one bind since it came back.
    QCOMPARE(
        portal->callsStartingWith(u"GlobalShortcuts.BindShortcuts known-session palette="_s).size(),
        1);
    // The handler given before the portal went away must still be the one that runs.
    portal->command("activate palette");
    QTRY_COMPARE_WITH_TIMEOUT(palette, 1, 5000);
}

void TestWaylandPortals::withoutThePortalRegistrationSaysWhatToDoInstead()
{
    PortalGlobalShortcuts shortcuts;
    QVERIFY(!shortcuts.isAvailable());
    QFuture<void> registration = shortcuts.registerHotkey(chord(Qt::Key_Comma, {u"control"_s}),
                                                          HotkeyService::globalPurpose(), [] {});
    QTRY_VERIFY(registration.isFinished());
    try {
        // Waiting on the future throws the error stored in it. Getting past this line means that
        // the registration went through, and QFAIL reports that.
        registration.waitForFinished();
        QFAIL("the registration succeeded");
    } catch (const HotkeyRegistrationError& error) {
        // The message has to name the command that the user can bind to a key in the desktop
        // instead.
        QVERIFY(error.message().contains(u"Quellor_Text trigger"_s));
    }
}

void TestWaylandPortals::theKeyboardIsAskedForOnceAndItsTokenKept()
{
    FakePortal portal;
    QString stored;
    // The store is a pair of functions, one that reads and one that writes. Both refer to the
    // local string, which therefore has to outlive both clients.
    PortalRemoteDesktop::TokenStore tokens{[&stored] { return stored; },
                                           [&stored](const QString& token) {
                                               stored = token;
                                           }};
    {
        PortalRemoteDesktop remote(tokens);
        QVERIFY(remote.isAvailable());
        QFuture<bool> started = remote.ensureStarted();
        QTRY_VERIFY_WITH_TIMEOUT(started.isFinished(), 5000);
        QVERIFY(started.result());
        QCOMPARE(stored, u"token-1"_s);
        QVERIFY(remote.sendPaste());
        // The last number tells a press, 1, from a release, 0. Key 65507 goes down first and up
        // last, so it is held while 118 is struck; in any other order the two would not make a
        // chord.
        QTRY_COMPARE_WITH_TIMEOUT(portal.callsStartingWith(u"RemoteDesktop.NotifyKeyboardKeysym"_s),
                                  (QStringList{u"RemoteDesktop.NotifyKeyboardKeysym 65507 1"_s,
                                               u"RemoteDesktop.NotifyKeyboardKeysym 118 1"_s,
                                               u"RemoteDesktop.NotifyKeyboardKeysym 118 0"_s,
                                               u"RemoteDesktop.NotifyKeyboardKeysym 65507 0"_s}),
                                  5000);
    }
    // The next run starts with the token; the portal hands out a fresh one.
    PortalRemoteDesktop again(tokens);
    QFuture<bool> started = again.ensureStarted();
    QTRY_VERIFY_WITH_TIMEOUT(started.isFinished(), 5000);
    QVERIFY(started.result());
    // The portal outlives the first client, so its history holds both requests: one made with no
    // token, then one with the token that the first run stored.
    QCOMPARE(portal.callsStartingWith(u"RemoteDesktop.SelectDevices"_s),
             (QStringList{u"RemoteDesktop.SelectDevices types=1 persist=2 token=none"_s,
                          u"RemoteDesktop.SelectDevices types=1 persist=2 token=token-1"_s}));
    // The fresh token replaces the one just used, so the run after this would present token-2.
    QCOMPARE(stored, u"token-2"_s);
}

void TestWaylandPortals::aCancelledRequestIsNotAskedAgainThisRun()
{
    FakePortal portal({u"--cancel-remote"_s});
    QString stored;
    PortalRemoteDesktop remote({[&stored] { return stored; },
                                [&stored](const QString& token) {
                                    stored = token;
                                }});
    QFuture<bool> first = remote.ensureStarted();
    QTRY_VERIFY_WITH_TIMEOUT(first.isFinished(), 5000);
    // A cancelled request ends as a normal result of false, not as an exception.
    QVERIFY(!first.result());
    QVERIFY(remote.wasRefused());
    QVERIFY(!remote.sendPaste());
    QFuture<bool> second = remote.ensureStarted();
    // Checked with no wait in between: the client answers from what it remembers, without asking
    // the portal. The single Start call below confirms it.
    QVERIFY(second.isFinished());
    QVERIFY(!second.result());
    QCOMPARE(portal.callsStartingWith(u"RemoteDesktop.Start"_s).size(), 1);
    QVERIFY(stored.isEmpty());
}

void TestWaylandPortals::aSessionTheDesktopClosesStopsTheKeys()
{
    FakePortal portal;
    // An empty token store is accepted; the session then starts with nothing to restore.
    PortalRemoteDesktop remote({});
    QFuture<bool> started = remote.ensureStarted();
    QTRY_VERIFY_WITH_TIMEOUT(started.isFinished(), 5000);
    QVERIFY(remote.isStarted());
    // Tells the fake portal to close the session from its side, as a desktop can at any time.
    portal.command("close");
    QTRY_VERIFY_WITH_TIMEOUT(!remote.isStarted(), 5000);
    QVERIFY(!remote.sendPaste());
    // The next paste starts a new session.
    QFuture<bool> again = remote.ensureStarted();
    QTRY_VERIFY_WITH_TIMEOUT(again.isFinished(), 5000);
    QVERIFY(again.result());
    // A closed session is not remembered as a refusal: unlike after a cancelled request, asking
    // again reaches the portal and makes a second session.
    QCOMPARE(portal.callsStartingWith(u"RemoteDesktop.CreateSession"_s).size(), 2);
}

// The tests need an event loop and the session bus but no window, so they run without a display.
QTEST_GUILESS_MAIN(TestWaylandPortals)
#include "tst_wayland_portals.moc"
