// SPDX-License-Identifier: MIT
// The data-control clipboard of the Wayland backend on a headless compositor (sway), against
// clipboard owners that answer slowly or never (clipboard_owner) and wl-clipboard. Runs
// under tests/support/with_sway.sh.
#include "host/wayland/wayland_connection.h"
#include "host/wayland/wayland_data_control.h"
#include "tests/support/await_future.h"
#include "tests/support/run_process.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// An empty list only means that wl-paste printed nothing: the exit code is not looked at, so an
// empty clipboard and a failed run read the same here.
QStringList offeredTypes()
{
    const ProcessResult listed = runProcess(u"wl-paste"_s, {u"--list-types"_s}, {}, 5000);
    return QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
}

// --no-newline keeps wl-paste from adding a line end of its own, so the callers can compare the
// bytes exactly.
QByteArray pasted(const QString& type)
{
    return runProcess(u"wl-paste"_s, {u"--no-newline"_s, u"--type"_s, type}, {}, 5000).out;
}

} // namespace

class TestWaylandClipboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aSlowOwnerKeepsWhatArrivesWholeAndNamesTheRest();
    void restoringAnEmptyClipboardClearsIt();
    void aTemporaryTextCarriesTheClipboardManagersHints();
};

void TestWaylandClipboard::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        QSKIP("needs tests/support/with_sway.sh");
}

void TestWaylandClipboard::aSlowOwnerKeepsWhatArrivesWholeAndNamesTheRest()
{
    QProcess owner;
    QString said;
    // The end of the slow format is released from this thread's event loop once the owner
    // was asked for it: a read that held the thread would wait for it in vain.
    connect(&owner, &QProcess::readyReadStandardOutput, this, [&owner, &said] {
        // Output can arrive in pieces, so it is gathered and searched as a whole; a marker split
        // over two reads is still found.
        said += QString::fromUtf8(owner.readAllStandardOutput());
        if (said.contains(u"asked text/html"_s))
            owner.write("finish\n");
    });
    owner.start(QStringLiteral(CLIPBOARD_OWNER_EXECUTABLE), {});
    QVERIFY(owner.waitForStarted());
    // The wait also turns the event loop, which is what lets the handler above fill the text. The
    // snapshot must not start before the owner says it is ready.
    QTRY_VERIFY_WITH_TIMEOUT(said.contains(u"ready"_s), 10000);

    WaylandConnection connection;
    WaylandDataControl clipboard(connection);
    QVERIFY(clipboard.isAvailable());
    const ClipboardSnapshot snapshot = awaitFuture(clipboard.snapshot());
    const QList<std::pair<QString, QByteArray>> kept{{u"text/plain"_s, "plain words"},
                                                     {u"text/html"_s, "<b>plain</b> words"}};
    // The HTML is whole only because "finish" was written while the snapshot was under way. The
    // order of the formats counts in this comparison too.
    QCOMPARE(snapshot.formats, kept);
    QCOMPARE(snapshot.notKept, QStringList{u"image/png"_s});
    owner.kill();
    owner.waitForFinished();
}

void TestWaylandClipboard::restoringAnEmptyClipboardClearsIt()
{
    runProcess(u"wl-copy"_s, {u"something of ours"_s}, {}, 5000);
    // Without this wait, the check for an empty list at the end could pass before wl-copy had
    // offered anything.
    QTRY_VERIFY_WITH_TIMEOUT(!offeredTypes().isEmpty(), 5000);
    WaylandConnection connection;
    WaylandDataControl clipboard(connection);
    clipboard.restore(ClipboardSnapshot{});
    // Pushes the request through to the compositor before wl-paste, a separate client, asks what
    // is offered.
    connection.roundtrip();
    QTRY_VERIFY_WITH_TIMEOUT(offeredTypes().isEmpty(), 5000);
}

void TestWaylandClipboard::aTemporaryTextCarriesTheClipboardManagersHints()
{
    WaylandConnection connection;
    WaylandDataControl clipboard(connection);
    clipboard.setText(u"the result"_s, true, {});
    connection.roundtrip();
    // Waiting for the hint's type first makes sure that the reads below meet this offer and not
    // one left by an earlier test.
    QTRY_VERIFY_WITH_TIMEOUT(offeredTypes().contains(u"application/x-copyq-hidden"_s), 5000);
    QCOMPARE(pasted(u"application/x-copyq-hidden"_s), QByteArray("1"));
    QCOMPARE(pasted(u"x-kde-passwordManagerHint"_s), QByteArray("secret"));
    QCOMPARE(pasted(u"text/plain"_s), QByteArray("the result"));
}

QTEST_MAIN(TestWaylandClipboard)
#include "tst_wayland_clipboard.moc"
