// SPDX-License-Identifier: MIT
// Synthetic copy and paste chords: which chord a window gets, that they reach it, that a
// copy waits for the user's modifiers, and layouts without the letter.

#include "host/terminal_windows.h"
#include "host/x11/x11_active_window.h"
#include "host/x11/x11_modifier_watch.h"
#include "host/x11/xtest_keystroke_simulator.h"
#include "tests/support/await_future.h"
#include "tests/x11/x11_test_client.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <X11/keysym.h>

using namespace Qt::StringLiterals;

// Drives the keystroke simulator against real X windows and checks the result from the receiving
// end: a separate client, m_client, owns the target windows and reports the key events they get.
// The usual path is to create a window, activate it with xdotool, wait until X11ActiveWindow sees
// it, empty the queue of key events, and only then ask for a chord. Scope guards undo what a test
// does to the display (windows, a held Shift, a changed key), because a failing check returns
// early and the next test uses the same server. Terminal names are checked from a table, with no
// window involved.
class TestX11Keystrokes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void terminalClasses_data();
    void terminalClasses();
    void chordsReachTheActiveWindow_data();
    void chordsReachTheActiveWindow();
    void copyFromAnEditorWaitsForHeldModifiers();
    void copyWithoutTheLetterOnTheLayout();
    void keysHeldPastTheWaitSendNoChord();

private:
    std::unique_ptr<X11TestClient> m_client;
};

void TestX11Keystrokes::initTestCase()
{
    // A failed check in initTestCase makes Qt Test skip the test functions, so they can use the
    // connection and m_client without checking again.
    QVERIFY2(x11::connection(), "these tests need the xcb platform (run them in with_x11.sh)");
    m_client = std::make_unique<X11TestClient>();
    QVERIFY(m_client->isConnected());
}

void TestX11Keystrokes::terminalClasses_data()
{
    QTest::addColumn<QStringList>("windowClass");
    QTest::addColumn<QStringList>("extraClasses");
    QTest::addColumn<bool>("terminal");

    QTest::newRow("xterm is a terminal")
        << QStringList{u"xterm"_s, u"XTerm"_s} << QStringList() << true;
    QTest::newRow("GNOME Terminal is known by its server's instance name")
        << QStringList{u"gnome-terminal-server"_s, u"Gnome-terminal"_s} << QStringList() << true;
    QTest::newRow("either part may match, in any case")
        << QStringList{u"main"_s, u"KITTY"_s} << QStringList() << true;
    QTest::newRow("an editor is not a terminal")
        << QStringList{u"featherpad"_s, u"FeatherPad"_s} << QStringList() << false;
    QTest::newRow("a class the user listed is a terminal, in any case")
        << QStringList{u"mytty"_s, u"Mytty"_s} << QStringList{u"MYTTY"_s} << true;
    // With no names to compare, the answer must be false even though the user's list has an entry.
    QTest::newRow("a window without a class is not a terminal")
        << QStringList() << QStringList{QString()} << false;
    // Whole names have to match; a substring test would let a short terminal name claim unrelated
    // programs.
    QTest::newRow("a name that only contains a terminal's is not one")
        << QStringList{u"stack"_s, u"Stack"_s} << QStringList() << false;
}

void TestX11Keystrokes::terminalClasses()
{
    QFETCH(QStringList, windowClass);
    QFETCH(QStringList, extraClasses);
    QFETCH(bool, terminal);
    QCOMPARE(terminal_windows::isTerminal(windowClass, extraClasses), terminal);
}

void TestX11Keystrokes::chordsReachTheActiveWindow_data()
{
    QTest::addColumn<QByteArray>("instance");
    QTest::addColumn<QByteArray>("windowClass");
    QTest::addColumn<QStringList>("extraClasses");
    // paste chooses the call and the letter to wait for, withShift only the modifiers expected:
    // true and true means V with both Control and Shift down.
    QTest::addColumn<bool>("paste");
    QTest::addColumn<bool>("withShift");

    QTest::newRow("an editor gets Ctrl+C") << "editor"_ba
                                           << "Editor"_ba << QStringList() << false << false;
    QTest::newRow("an editor gets Ctrl+V") << "editor"_ba
                                           << "Editor"_ba << QStringList() << true << false;
    QTest::newRow("xterm gets Ctrl+Shift+C") << "xterm"_ba
                                             << "XTerm"_ba << QStringList() << false << true;
    QTest::newRow("a terminal the user listed gets Ctrl+Shift+V")
        << "mytty"_ba
        << "Mytty"_ba << QStringList{u"mytty"_s} << true << true;
}

void TestX11Keystrokes::chordsReachTheActiveWindow()
{
    QFETCH(QByteArray, instance);
    QFETCH(QByteArray, windowClass);
    QFETCH(QStringList, extraClasses);
    QFETCH(bool, paste);
    QFETCH(bool, withShift);

    X11ActiveWindow active;
    // extraClasses is what makes the "mytty" row a terminal; in the other rows the list is empty
    // and the window's class alone decides.
    XTestKeystrokeSimulator simulator(active, extraClasses);
    const xcb_window_t window = m_client->createWindow(instance, windowClass);
    const auto destroy = qScopeGuard([&] { m_client->destroyWindow(window); });
    QVERIFY(xdotool({u"windowactivate"_s, u"--sync"_s, windowArgument(window)}));
    // xdotool is another process with its own view of the focus. The simulator works from active,
    // so the test goes on only when that object reports the window too.
    QTRY_COMPARE_WITH_TIMEOUT(active.activeWindow(), window, 5000);
    m_client->takeKeyEvents();

    if (paste) {
        // A paste goes only into the remembered window, so remember() has to run while the target
        // is active. A copy needs no such step.
        active.remember();
        QVERIFY(awaitFuture(simulator.simulatePaste()));
    } else {
        awaitFuture(simulator.simulateCopy());
    }
    // Waiting for the letter's keycode passes over the Control and Shift presses that come before
    // it.
    const auto letter = m_client->waitForKeyPress(window, m_client->keycodeOf(paste ? XK_v : XK_c));
    QVERIFY(letter);
    // With the X masks Shift = 1 and Control = 4, an editor row expects 4 and a terminal row 4 | 1
    // = 5.
    const std::uint16_t expected =
        XCB_MOD_MASK_CONTROL | (withShift ? std::uint16_t(XCB_MOD_MASK_SHIFT) : std::uint16_t(0));
    // The state of a key press holds the modifiers that were down just before it, so this also
    // proves that they were pressed ahead of the letter. Masking drops unrelated bits such as Caps
    // Lock.
    QCOMPARE(letter->state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT), expected);
}

// A real editor is at the other end here, so the proof is the text on the clipboard and not a key
// event.
void TestX11Keystrokes::copyFromAnEditorWaitsForHeldModifiers()
{
    const QString path = QDir::home().filePath(u"copy-source.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("alpha beta gamma\n");
    file.close();

    QProcess editor;
    editor.start(u"featherpad"_s, {path});
    QVERIFY(editor.waitForStarted());
    // Asks the editor to quit, kills it if it has not done so in 5 seconds, and waits so that the
    // process has ended before its QProcess is destroyed.
    const auto stop = qScopeGuard([&] {
        editor.terminate();
        if (!editor.waitForFinished(5000))
            editor.kill();
        editor.waitForFinished();
    });
    QProcess search;
    search.start(u"xdotool"_s,
                 {u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--class"_s, u"featherpad"_s});
    QVERIFY(search.waitForFinished(20000));
    // The search may print several ids, one to a line, and the first is used. Splitting empty
    // output still gives one empty string, so [0] is valid and the next check catches that case.
    const QString windowId = QString::fromLatin1(search.readAllStandardOutput()).split(u'\n')[0];
    QVERIFY(!windowId.isEmpty());
    QVERIFY(xdotool({u"windowactivate"_s, u"--sync"_s, windowId}));
    QVERIFY(xdotool({u"key"_s, u"--clearmodifiers"_s, u"ctrl+a"_s}));

    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text goes in first, so finding the editor's text later proves that a copy took
    // place.
    clipboard->setText(u"before"_s);
    X11ActiveWindow active;
    XTestKeystrokeSimulator simulator(active, {});
    X11ModifierWatch watch;

    // The user still holds Shift from the hotkey: Ctrl+C now would be Ctrl+Shift+C.
    QVERIFY(xdotool({u"keydown"_s, u"shift"_s}));
    // The server must already report Shift as down, or the copy would have nothing to wait for.
    QVERIFY(watch.anyModifierDown());
    QFuture<void> copy = simulator.simulateCopy();
    // qWait keeps the event loop running, so a copy that ignored Shift would have its chance to
    // finish. The pause must stay shorter than the simulator's own limit for held keys, or the
    // future ends by itself and the next check fails.
    QTest::qWait(300);
    QVERIFY(!copy.isFinished());
    QVERIFY(xdotool({u"keyup"_s, u"shift"_s}));
    awaitFuture(copy);
    QVERIFY(!watch.anyModifierDown());
    QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), u"alpha beta gamma\n"_s, 5000);
}

void TestX11Keystrokes::copyWithoutTheLetterOnTheLayout()
{
    // A Cyrillic-only layout: the key that had "c" now has "с" (es).
    const xcb_keycode_t cKey = m_client->keycodeOf(XK_c);
    const xcb_keycode_t controlKey = m_client->keycodeOf(XK_Control_L);
    QVERIFY(cKey != 0);
    // Once the symbols are replaced, "c" can no longer be looked up, so the keycode and its old
    // symbols are kept for the guard to put back.
    const QList<xcb_keysym_t> original = m_client->keySymbols(cKey);
    m_client->setKeySymbols(cKey, {XK_Cyrillic_es, XK_Cyrillic_ES});
    const auto restore = qScopeGuard([&] { m_client->setKeySymbols(cKey, original); });
    // Zero means that no key gives "c" any more; another key with it would let the simulator
    // manage without borrowing one.
    QCOMPARE(m_client->keycodeOf(XK_c), xcb_keycode_t(0));

    X11ActiveWindow active;
    XTestKeystrokeSimulator simulator(active, {});
    const xcb_window_t window = m_client->createWindow("editor", "Editor");
    const auto destroy = qScopeGuard([&] { m_client->destroyWindow(window); });
    QVERIFY(xdotool({u"windowactivate"_s, u"--sync"_s, windowArgument(window)}));
    QTRY_COMPARE_WITH_TIMEOUT(active.activeWindow(), window, 5000);
    m_client->takeKeyEvents();

    awaitFuture(simulator.simulateCopy());
    std::optional<TestKeyEvent> letter;
    // The borrowed keycode is not known in advance, so the first press other than Control's counts
    // as the letter. When no press comes, the loop ends with letter empty and the check below
    // fails.
    while (const auto press = m_client->waitForKeyPress(window)) {
        if (press->keycode != controlKey) {
            letter = press;
            break;
        }
    }
    QVERIFY(letter);
    QCOMPARE(letter->state & XCB_MOD_MASK_CONTROL, XCB_MOD_MASK_CONTROL);
    // A borrowed key, not the Cyrillic one; it is empty again afterwards.
    QVERIFY(letter->keycode != cKey);
    // An empty key has XCB_NO_SYMBOL in each of its columns: with 7 symbols per keycode, the list
    // compared is seven of them. The wait allows for the key being cleared after the chord has
    // arrived.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_client->keySymbols(letter->keycode),
        QList<xcb_keysym_t>(m_client->keymap().keysymsPerKeycode(), XCB_NO_SYMBOL), 5000);
}

void TestX11Keystrokes::keysHeldPastTheWaitSendNoChord()
{
    X11ActiveWindow active;
    XTestKeystrokeSimulator simulator(active, {});
    const xcb_window_t window = m_client->createWindow("editor", "Editor");
    const auto destroy = qScopeGuard([&] { m_client->destroyWindow(window); });
    QVERIFY(xdotool({u"windowactivate"_s, u"--sync"_s, windowArgument(window)}));
    QTRY_COMPARE_WITH_TIMEOUT(active.activeWindow(), window, 5000);

    // Shift stays down through the whole wait: Ctrl+C or Ctrl+V now would arrive as
    // Ctrl+Shift+C or Ctrl+Shift+V, another shortcut.
    QVERIFY(xdotool({u"keydown"_s, u"shift"_s}));
    // Without this, Shift would stay down on the server and spoil later chords.
    const auto release = qScopeGuard([] { xdotool({u"keyup"_s, u"shift"_s}); });
    m_client->takeKeyEvents();
    // The copy's future carries no result, so the key events read below are the only evidence for
    // it.
    awaitFuture(simulator.simulateCopy());
    QCOMPARE(awaitFuture(simulator.simulatePaste()), false);
    // A round trip on each connection: whatever the simulator sent has reached the window.
    x11::Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(
        x11::connection(), xcb_get_input_focus(x11::connection()), nullptr));
    m_client->sync();
    // The press of Shift itself may arrive after the queue was emptied, so it is allowed, as are
    // releases. A press of Control or of a letter fails the test.
    for (const TestKeyEvent& event : m_client->takeKeyEvents())
        QVERIFY2(!event.press || event.keycode == m_client->keycodeOf(XK_Shift_L),
                 qPrintable(u"key %1 reached the window"_s.arg(event.keycode)));
}

QTEST_MAIN(TestX11Keystrokes)
#include "tst_x11_keystrokes.moc"
