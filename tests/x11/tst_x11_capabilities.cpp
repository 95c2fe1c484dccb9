// SPDX-License-Identifier: MIT
// What the session offers, probed against three servers: complete (Xvfb with XTEST and
// openbox), without XTEST, and without a window manager. QUELLOR_X11_CASE names the case.
// Also the clipboard counter, and the keystrokes' answers when XTEST is missing.

#include "host/x11/x11_active_window.h"
#include "host/x11/x11_capabilities.h"
#include "host/x11/x11_clipboard_sequence.h"
#include "host/x11/x11_support.h"
#include "host/x11/xtest_keystroke_simulator.h"
#include "tests/support/await_future.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString testCase()
{
    const QString name = qEnvironmentVariable("QUELLOR_X11_CASE");
    return name.isEmpty() ? u"complete"_s : name;
}

} // namespace

class TestX11Capabilities : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void capabilities();
    void clipboardSequenceCountsOwnerChanges();
    void keystrokesWithoutXTest();
};

void TestX11Capabilities::initTestCase()
{
    QVERIFY2(x11::connection(), "these tests need the xcb platform (run them in with_x11.sh)");
}

void TestX11Capabilities::capabilities()
{
    const X11Capabilities probed = X11Capabilities::probe();
    const QString name = testCase();
    QVERIFY(probed.hasDisplay());
    QVERIFY(probed.hasXFixes());
    QVERIFY(!probed.isXWayland());
    QCOMPARE(probed.hasXTest(), name != u"no-xtest"_s);
    QCOMPARE(probed.hasEwmhActiveWindow(), name != u"no-wm"_s);
    // Only a missing XTEST stops capture; without a window manager paste goes to the
    // focused window, which degrades it but does not block it.
    QCOMPARE(probed.trusted(), name != u"no-xtest"_s);
    QCOMPARE(probed.missing().size(), name == u"complete"_s ? 0 : 1);
    const CaptureAccess access = probed.access();
    QCOMPARE(access.backend, u"X11"_s);
    QCOMPARE(access.captureWorks(), probed.trusted());
    if (name == u"complete"_s)
        QVERIFY(access.gaps.isEmpty());
    if (name == u"no-xtest"_s) {
        QVERIFY(probed.missing().constFirst().contains(u"XTEST"_s));
        QCOMPARE(access.gaps, QList{CaptureAccess::Gap::noXTest});
    }
    if (name == u"no-wm"_s) {
        QVERIFY(probed.missing().constFirst().contains(u"_NET_ACTIVE_WINDOW"_s));
        QCOMPARE(access.gaps, QList{CaptureAccess::Gap::noActiveWindowHint});
    }
}

void TestX11Capabilities::clipboardSequenceCountsOwnerChanges()
{
    X11ClipboardSequence sequence(QGuiApplication::clipboard());
    QCOMPARE(sequence.current(), std::optional<qint64>(0));

    // Another program takes the clipboard while we have no window at all; then another
    // one takes it from that one. -quiet keeps xclip in the foreground, ours to end.
    QList<QProcess*> owners;
    const auto stop = qScopeGuard([&] {
        for (QProcess* owner : owners) {
            owner->kill();
            owner->waitForFinished();
            delete owner;
        }
    });
    for (int round = 1; round <= 2; ++round) {
        auto* owner = new QProcess;
        owners.append(owner);
        owner->start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"clipboard"_s});
        QVERIFY(owner->waitForStarted());
        owner->write("some text");
        owner->closeWriteChannel();
        QTRY_COMPARE_WITH_TIMEOUT(sequence.current(), std::optional<qint64>(round), 5000);
    }

    // Our own writes are owner changes too.
    QGuiApplication::clipboard()->setText(u"ours"_s);
    QTRY_COMPARE_WITH_TIMEOUT(sequence.current(), std::optional<qint64>(3), 5000);
}

void TestX11Capabilities::keystrokesWithoutXTest()
{
    if (testCase() != u"no-xtest"_s)
        QSKIP("Only without XTEST");
    X11ActiveWindow active;
    XTestKeystrokeSimulator simulator(active, {});
    awaitFuture(simulator.simulateCopy()); // completes; the capture then times out
    QVERIFY(!awaitFuture(simulator.simulatePaste()));
}

QTEST_MAIN(TestX11Capabilities)
#include "tst_x11_capabilities.moc"
