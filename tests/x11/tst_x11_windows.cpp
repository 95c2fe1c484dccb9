// SPDX-License-Identifier: MIT
// The active window: remembering it, returning to it, refusing to paste elsewhere, and the
// taskbar hint. Runs with openbox, and again without a window manager.

#include "host/x11/x11_active_window.h"
#include "host/x11/x11_window_hints.h"
#include "host/x11/xtest_keystroke_simulator.h"
#include "tests/support/await_future.h"
#include "tests/x11/x11_test_client.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <X11/keysym.h>

using namespace Qt::StringLiterals;

// Checks X11ActiveWindow against the windows of a separate client: which window counts as active,
// the return to a remembered one, and the simulator's refusal to paste once the focus has moved.
// The tests run in two set-ups, and initTestCase reads from the environment which one it is;
// activate() and the tests that skip themselves follow that flag. A window is activated and seen
// as active before remember() is called, since that call takes the window active at that moment.
// The taskbar hint is tested on a window of Qt's own.
class TestX11Windows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void restoreReturnsToTheRememberedWindow();
    void restoreOfAClosedWindowFails();
    void pasteOnlyIntoTheRememberedWindow();
    void focusWithoutWindowManagerIsTheTopLevel();
    void skipTaskbarHint();

private:
    // Gives the window the focus the way the user would: through the window manager, or
    // directly when there is none.
    void activate(xcb_window_t window);

    std::unique_ptr<X11TestClient> m_client;
    bool m_hasWindowManager = true;
};

void TestX11Windows::initTestCase()
{
    QVERIFY2(x11::connection(), "these tests need the xcb platform (run them in with_x11.sh)");
    m_client = std::make_unique<X11TestClient>();
    QVERIFY(m_client->isConnected());
    // Only the exact value "no-wm" means that there is no window manager; an unset variable counts
    // as having one. The next check compares this with what the server says, so a wrong set-up
    // stops here and not as time-outs in the tests.
    m_hasWindowManager = qEnvironmentVariable("QUELLOR_X11_CASE") != u"no-wm"_s;
    QCOMPARE(x11::ewmhActiveWindowSupported(x11::connection()), m_hasWindowManager);
}

// A failed check in here marks the test as failed but returns only from this helper, not from the
// test that called it.
void TestX11Windows::activate(xcb_window_t window)
{
    if (m_hasWindowManager) {
        // Activating a window the manager has not taken in yet races with its own focusing
        // of newly mapped windows, which then moves the focus away again.
        QTRY_VERIFY_WITH_TIMEOUT(m_client->isManaged(window), 5000);
        QVERIFY(xdotool({u"windowactivate"_s, u"--sync"_s, windowArgument(window)}));
    } else
        m_client->focus(window);
}

void TestX11Windows::restoreReturnsToTheRememberedWindow()
{
    X11ActiveWindow active;
    const xcb_window_t first = m_client->createWindow("first", "QuellorFirst");
    const xcb_window_t second = m_client->createWindow("second", "QuellorSecond");
    activate(first);
    QTRY_COMPARE_WITH_TIMEOUT(active.activeWindow(), first, 5000);
    QCOMPARE(active.windowClass(first), QStringList({u"first"_s, u"QuellorFirst"_s}));
    active.remember();
    QCOMPARE(active.rememberedWindow(), first);

    activate(second);
    QTRY_COMPARE_WITH_TIMEOUT(active.activeWindow(), second, 5000);
    QVERIFY(awaitFuture(active.restore()));
    // Compared without a wait: when restore() reports success, the window must already be active.
    QCOMPARE(active.activeWindow(), first);
    m_client->destroyWindow(first);
    m_client->destroyWindow(second);
}

void TestX11Windows::restoreOfAClosedWindowFails()
{
    X11ActiveWindow active;
    const xcb_window_t closed = m_client->createWindow("closed", "QuellorClosed");
    const xcb_window_t other = m_client->createWindow("other", "QuellorOther");
    activate(closed);
    QTRY_COMPARE_WITH_TIMEOUT(active.activeWindow(), closed, 5000);
    active.remember();
    activate(other);
    // The remembered id now names no window, and restore() has to finish with false instead of
    // waiting for it.
    m_client->destroyWindow(closed);
    QVERIFY(!awaitFuture(active.restore()));
    m_client->destroyWindow(other);

    // Nothing remembered: nothing to return to.
    X11ActiveWindow fresh;
    QVERIFY(!awaitFuture(fresh.restore()));
}

void TestX11Windows::pasteOnlyIntoTheRememberedWindow()
{
    X11ActiveWindow active;
    // The simulator shares active with the test, so remember() and restore() called here decide
    // where it may paste.
    XTestKeystrokeSimulator simulator(active, {});
    const xcb_window_t source = m_client->createWindow("source", "QuellorSource");
    const xcb_window_t elsewhere = m_client->createWindow("elsewhere", "QuellorElsewhere");
    activate(source);
    QTRY_COMPARE_WITH_TIMEOUT(active.activeWindow(), source, 5000);
    active.remember();
    activate(elsewhere);
    QTRY_COMPARE_WITH_TIMEOUT(active.activeWindow(), elsewhere, 5000);
    m_client->takeKeyEvents();

    // A key that was never sent cannot be waited for, so the x typed next serves as a marker: had
    // Control or V gone out, it would be queued ahead of the x and the keycode compared below
    // would differ.
    QVERIFY(!awaitFuture(simulator.simulatePaste()));
    // The first key the other window gets is the one typed after the refusal.
    QVERIFY(xdotool({u"key"_s, u"x"_s}));
    const auto typed = m_client->waitForKeyPress(elsewhere);
    QVERIFY(typed);
    QCOMPARE(typed->keycode, m_client->keycodeOf(XK_x));

    // With the source window active again the same simulator pastes, so a refusal does not outlast
    // its cause.
    QVERIFY(awaitFuture(active.restore()));
    QVERIFY(awaitFuture(simulator.simulatePaste()));
    const auto pasted = m_client->waitForKeyPress(source, m_client->keycodeOf(XK_v));
    QVERIFY(pasted);
    // The source window's class is not a terminal's, so Shift must be absent.
    QCOMPARE(pasted->state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT), XCB_MOD_MASK_CONTROL);
    m_client->destroyWindow(source);
    m_client->destroyWindow(elsewhere);
}

void TestX11Windows::focusWithoutWindowManagerIsTheTopLevel()
{
    if (m_hasWindowManager)
        QSKIP("With a window manager the active window is its _NET_ACTIVE_WINDOW");
    X11ActiveWindow active;
    const xcb_window_t topLevel = m_client->createWindow("outer", "QuellorOuter");
    const xcb_window_t child = m_client->createChild(topLevel);
    // The X focus can rest on an inner window. The answer must still be the top level, the window
    // that carries the class and can be returned to.
    m_client->focus(child);
    QCOMPARE(active.activeWindow(), topLevel);
    // Destroying the top level destroys its child as well.
    m_client->destroyWindow(topLevel);
}

void TestX11Windows::skipTaskbarHint()
{
    if (!m_hasWindowManager)
        QSKIP("Only a window manager keeps _NET_WM_STATE");
    xcb_connection_t* c = x11::connection();
    const xcb_atom_t state = x11::atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = x11::atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = x11::atom(c, "_NET_WM_STATE_SKIP_PAGER");

    QWindow window;
    window.resize(200, 100);
    // Set before the window is first shown, so the window manager has to pick the hint up while
    // taking the window in. The later call with false changes a window that is already managed.
    x11::setSkipTaskbar(&window, true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto id = xcb_window_t(window.winId());
    // Once managed, the property holds what the window manager made of it.
    QTRY_VERIFY_WITH_TIMEOUT(x11::atomListProperty(c, id, state).contains(skipTaskbar), 5000);
    // One call covers both taskbar and pager. The second state is checked without a wait, so it
    // has to be there as soon as the first one is.
    QVERIFY(x11::atomListProperty(c, id, state).contains(skipPager));

    x11::setSkipTaskbar(&window, false);
    QTRY_VERIFY_WITH_TIMEOUT(!x11::atomListProperty(c, id, state).contains(skipTaskbar), 5000);
    QVERIFY(!x11::atomListProperty(c, id, state).contains(skipPager));
}

QTEST_MAIN(TestX11Windows)
#include "tst_x11_windows.moc"
