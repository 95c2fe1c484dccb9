// SPDX-License-Identifier: MIT
// The PRIMARY selection read on a real X server: whose it is, and its text as the owner
// hands it over (whole, in chunks, or not at all).
#include "host/x11/x11_active_window.h"
#include "host/x11/x11_primary_selection.h"
#include "tests/support/await_future.h"
#include "tests/x11/x11_test_client.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

// xclip serving PRIMARY with UTF-8 text, until it goes out of scope.
class SelectionOwner {
public:
    explicit SelectionOwner(const QByteArray& bytes)
    {
        // -quiet keeps xclip in the foreground, so its process id is the one that serves.
        m_process.start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"primary"_s, u"-t"_s,
                                     u"UTF8_STRING"_s, u"-i"_s});
        m_process.waitForStarted();
        m_process.write(bytes);
        m_process.closeWriteChannel();
    }
    ~SelectionOwner()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }
    pid_t pid() const { return pid_t(m_process.processId()); }

private:
    QProcess m_process;
};

xcb_window_t primaryOwner(xcb_connection_t* c)
{
    const x11::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr));
    return owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

class TestX11PrimarySelection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ownedByTheActiveWindowsClientOnly();
    void readsTheTextAsTheOwnerHandsItOver_data();
    void readsTheTextAsTheOwnerHandsItOver();
    void anOwnerThatNeverAnswersGivesNothingAndBlocksNothing();

private:
    std::unique_ptr<X11TestClient> m_client;
};

void TestX11PrimarySelection::initTestCase()
{
    QVERIFY(x11::connection());
    m_client = std::make_unique<X11TestClient>();
    QVERIFY(m_client->isConnected());
}

void TestX11PrimarySelection::ownedByTheActiveWindowsClientOnly()
{
    X11ActiveWindow active;
    X11PrimarySelection selection(active);
    const xcb_window_t editor = m_client->createWindow("editor", "Editor");
    const auto destroy = qScopeGuard([&] { m_client->destroyWindow(editor); });
    QVERIFY(xdotool({u"windowactivate"_s, u"--sync"_s, windowArgument(editor)}));
    QTRY_COMPARE_WITH_TIMEOUT(active.activeWindow(), editor, 5000);

    // Programs own the selection through a hidden window of their own, not the active one.
    const xcb_window_t hidden = m_client->createChild(editor);
    xcb_set_selection_owner(m_client->connection(), hidden, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
    m_client->sync();
    QCOMPARE(primaryOwner(m_client->connection()), hidden);
    QVERIFY(selection.belongsToActiveWindow());

    // Another program takes it: a selection that is not the active window's.
    {
        SelectionOwner other("other words");
        QTRY_VERIFY_WITH_TIMEOUT(primaryOwner(m_client->connection()) != hidden, 5000);
        QVERIFY(!selection.belongsToActiveWindow());
    }
    // Nobody holds it (xclip left with its window).
    QTRY_COMPARE_WITH_TIMEOUT(primaryOwner(m_client->connection()), xcb_window_t(XCB_WINDOW_NONE),
                              5000);
    QVERIFY(!selection.belongsToActiveWindow());
}

void TestX11PrimarySelection::readsTheTextAsTheOwnerHandsItOver_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QString words = u"naïve — слово ✓ 𝄞"_s;
    QTest::newRow("UTF-8 text arrives whole") << words.toUtf8() << words;
    // Larger than one request: xclip hands it over in chunks (INCR).
    const QString large = words.repeated(150000);
    QTest::newRow("text of several megabytes arrives in chunks") << large.toUtf8() << large;
}

void TestX11PrimarySelection::readsTheTextAsTheOwnerHandsItOver()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    SelectionOwner owner(bytes);
    QTRY_VERIFY_WITH_TIMEOUT(primaryOwner(m_client->connection()) != XCB_WINDOW_NONE, 5000);
    X11ActiveWindow active;
    X11PrimarySelection selection(active);
    const QString text = awaitFuture(selection.read());
    QCOMPARE(text.size(), expected.size());
    QVERIFY(text == expected);
}

void TestX11PrimarySelection::anOwnerThatNeverAnswersGivesNothingAndBlocksNothing()
{
    SelectionOwner owner("stuck");
    QTRY_VERIFY_WITH_TIMEOUT(primaryOwner(m_client->connection()) != XCB_WINDOW_NONE, 5000);
    ::kill(owner.pid(), SIGSTOP);
    X11ActiveWindow active;
    X11PrimarySelection selection(active);

    // The event loop keeps turning while the read waits.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    QFuture<QString> read = selection.read();
    QCOMPARE(awaitFuture(read), QString());
    QVERIFY(ticks > 0);

    // A new read after the stalled one ends is answered again once the owner is back.
    ::kill(owner.pid(), SIGCONT);
    QCOMPARE(awaitFuture(selection.read()), u"stuck"_s);
}

QTEST_MAIN(TestX11PrimarySelection)
#include "tst_x11_primary_selection.moc"
