// SPDX-License-Identifier: MIT
#include "host/channels/host_channels.h"
#include "host/single_instance.h"
#include "host/xdg/xdg_autostart.h"
#include "tests/support/await_future.h"

#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Tests the host's side of the platform channels, the login autostart entry and the handover
// between program copies. Channel tests fill a HostChannels::Services with fakes or a real
// XdgAutostart, call methods by name at the library's end, and read the answer with awaitFuture()
// or the error with failureOf(). Instance tests run several SingleInstance objects in one process
// on a socket in a temporary folder, and watch the first one's signals. The socket's name with
// ".lock" added is the claim that decides who may listen.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A call that succeeds gives an exception with the code "none", so the caller's comparison fails
// with a readable text. Exceptions of other types aren't caught here and go on to the caller.
ChannelException failureOf(QFuture<QVariant> call)
{
    try {
        awaitFuture(call);
    } catch (const ChannelException& error) {
        return error;
    }
    return ChannelException::error(u"none"_s, u"the call succeeded"_s);
}

} // namespace

class TestHostChannels : public QObject {
    Q_OBJECT

private slots:
    void launchAtLoginWritesAndRemovesTheAutostartEntry();
    void aDisabledEntryCountsAsOff();
    void setEnabledChecksItsArguments_data();
    void setEnabledChecksItsArguments();
    void anUnwritableEntryIsReportedAsAnError();
    void execLineQuotesWhatTheEntryRulesAsk_data();
    void execLineQuotesWhatTheEntryRulesAsk();
    void accessibilityReportsTheCapabilities();
    void captureAccessCrossesAsNames();
    void unknownMethodsAreNotImplemented();
    void aSecondStartHandsOverToTheFirst();
    void theRunningCopyIgnoresWhatIsNotARequest();
    void copiesStartedTogetherServeOnce();
    void aClaimLeftByAnEndedCopyIsTaken();
};

void TestHostChannels::launchAtLoginWritesAndRemovesTheAutostartEntry()
{
    QTemporaryDir dir;
    // Neither config nor autostart exists in the fresh folder, so turning it on has to create
    // both.
    const QString entry = dir.filePath(u"config/autostart/quellor-text.desktop"_s);
    XdgAutostart autostart(entry, u"/usr/bin/Quellor_Text"_s);
    HostChannels::Services services;
    // Services takes a plain pointer, so the autostart object is declared before the channels and
    // outlives them.
    services.autostart = &autostart;
    services.launchedAtLogin = true;
    HostChannels channels(services);
    MethodChannel& startup = *channels.libraryEnds().startup;

    QCOMPARE(awaitFuture(startup.invokeMethod(u"isSupported"_s)), QVariant(true));
    QCOMPARE(awaitFuture(startup.invokeMethod(u"wasLaunchedAtLogin"_s)), QVariant(true));
    QCOMPARE(awaitFuture(startup.invokeMethod(u"isEnabled"_s)), QVariant(false));
    // Success is answered with an empty QVariant; a failure would arrive as a ChannelException
    // instead.
    QCOMPARE(awaitFuture(startup.invokeMethod(u"setEnabled"_s, QVariantMap{{u"value"_s, true}})),
             QVariant());
    const QString text = readAll(entry);
    QVERIFY(text.startsWith(u"[Desktop Entry]\n"_s));
    // The line break in front ties the match to the start of a line, so a key that merely ends in
    // "Exec" wouldn't pass.
    QVERIFY(text.contains(u"\nExec=/usr/bin/Quellor_Text --launched-at-login\n"_s));
    QVERIFY(text.contains(u"\nType=Application\n"_s));
    QCOMPARE(awaitFuture(startup.invokeMethod(u"isEnabled"_s)), QVariant(true));

    // Already on: the entry is left as the user may have edited it.
    QFile edited(entry);
    QVERIFY(edited.open(QIODevice::Append));
    edited.write("X-Edited=yes\n");
    edited.close();
    awaitFuture(startup.invokeMethod(u"setEnabled"_s, QVariantMap{{u"value"_s, true}}));
    // The added line is still the last one, so the second call didn't write the entry anew.
    QVERIFY(readAll(entry).endsWith(u"X-Edited=yes\n"_s));

    awaitFuture(startup.invokeMethod(u"setEnabled"_s, QVariantMap{{u"value"_s, false}}));
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(awaitFuture(startup.invokeMethod(u"isEnabled"_s)), QVariant(false));
}

void TestHostChannels::aDisabledEntryCountsAsOff()
{
    QTemporaryDir dir;
    const QString entry = dir.filePath(u"quellor-text.desktop"_s);
    XdgAutostart autostart(entry, u"/usr/bin/Quellor_Text"_s);
    // setEnabled() returns a failure, if any, so a false result means that the entry was written.
    QVERIFY(!autostart.setEnabled(true));
    QVERIFY(autostart.isEnabled());
    // Either key alone turns the entry off while its file still exists, so isEnabled() has to read
    // the contents and can't just look for the file.
    for (const QByteArray& line :
         {QByteArray("Hidden=true\n"), QByteArray("X-GNOME-Autostart-enabled=false\n")}) {
        QFile file(entry);
        // WriteOnly empties the file first, so the second pass holds only its own key and not the
        // first one's as well.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\n" + line);
        file.close();
        QVERIFY2(!autostart.isEnabled(), line.constData());
    }
}

void TestHostChannels::setEnabledChecksItsArguments_data()
{
    QTest::addColumn<QVariant>("arguments");
    QTest::newRow("no arguments") << QVariant();
    QTest::newRow("a map without value") << QVariant(QVariantMap{{u"enabled"_s, true}});
    // The string "true" would convert to a boolean, but it is refused: the type has to be right,
    // not just convertible.
    QTest::newRow("a value that is a string") << QVariant(QVariantMap{{u"value"_s, u"true"_s}});
    QTest::newRow("a bare boolean instead of a map") << QVariant(true);
}

void TestHostChannels::setEnabledChecksItsArguments()
{
    QFETCH(QVariant, arguments);
    QTemporaryDir dir;
    XdgAutostart autostart(dir.filePath(u"e.desktop"_s), u"/usr/bin/Quellor_Text"_s);
    HostChannels::Services services;
    services.autostart = &autostart;
    HostChannels channels(services);
    const ChannelException error =
        failureOf(channels.libraryEnds().startup->invokeMethod(u"setEnabled"_s, arguments));
    QCOMPARE(error.code(), u"bad_args"_s);
    QCOMPARE(error.message(), u"Missing 'value'"_s);
    // The arguments are checked before anything is written, so a refused call leaves no entry
    // behind.
    QVERIFY(!autostart.isEnabled());
}

void TestHostChannels::anUnwritableEntryIsReportedAsAnError()
{
    QTemporaryDir dir;
    // The autostart folder's place is taken by a file.
    QFile blocker(dir.filePath(u"autostart"_s));
    // Opening creates the file. A folder of the same name can't be made beside it, so this fails
    // for any user, whereas missing write permission wouldn't stop root.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostart autostart(dir.filePath(u"autostart/quellor-text.desktop"_s), u"/bin/q"_s);
    HostChannels::Services services;
    services.autostart = &autostart;
    HostChannels channels(services);
    const ChannelException error = failureOf(channels.libraryEnds().startup->invokeMethod(
        u"setEnabled"_s, QVariantMap{{u"value"_s, true}}));
    QCOMPARE(error.code(), u"autostart_failed"_s);
    // The message has to name the place, so that the user can see what is in the way.
    QVERIFY(error.message().contains(u"autostart"_s));
}

void TestHostChannels::execLineQuotesWhatTheEntryRulesAsk_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exec");
    QTest::newRow("a plain path stays as it is")
        << u"/usr/bin/Quellor_Text"_s << u"/usr/bin/Quellor_Text --launched-at-login"_s;
    QTest::newRow("a space needs quotes")
        << u"/opt/My Apps/Quellor_Text"_s << u"\"/opt/My Apps/Quellor_Text\" --launched-at-login"_s;
    // Two rounds of escaping apply. Inside quotes $ becomes \$, and as a string value of the entry
    // each backslash is doubled, so the file holds \\$. The C++ literal doubles these once more,
    // to four.
    QTest::newRow("a dollar is escaped inside the quotes, and the escape once more")
        << u"/tmp/a$b/Q"_s << u"\"/tmp/a\\\\$b/Q\" --launched-at-login"_s;
    // A single % would begin a field code such as %f, so it is written twice. It doesn't call for
    // quotes by itself.
    QTest::newRow("a percent sign is not a field code")
        << u"/tmp/100%/Q"_s << u"/tmp/100%%/Q --launched-at-login"_s;
}

void TestHostChannels::execLineQuotesWhatTheEntryRulesAsk()
{
    QFETCH(QString, executable);
    QFETCH(QString, exec);
    QCOMPARE(XdgAutostart::execLine(executable), exec);
}

void TestHostChannels::accessibilityReportsTheCapabilities()
{
    bool trusted = false;
    int explained = 0;
    QList<QUrl> opened;
    HostChannels::Services services;
    // The fakes capture by reference, so a change to a local variable during the test is seen by
    // the next call, and the locals have to outlive the channels.
    services.trusted = [&] {
        return trusted;
    };
    services.explainMissing = [&] {
        ++explained;
    };
    services.openUrl = [&](const QUrl& url) {
        opened.append(url);
        return true;
    };
    HostChannels channels(services);
    MethodChannel& accessibility = *channels.libraryEnds().accessibility;
    QCOMPARE(awaitFuture(accessibility.invokeMethod(u"isTrusted"_s)), QVariant(false));
    // requestAccess first has the missing access explained, which the counter below shows, and
    // then answers with the present state, still false.
    QCOMPARE(awaitFuture(accessibility.invokeMethod(u"requestAccess"_s)), QVariant(false));
    QCOMPARE(explained, 1);
    trusted = true;
    QCOMPARE(awaitFuture(accessibility.invokeMethod(u"isTrusted"_s)), QVariant(true));
    awaitFuture(accessibility.invokeMethod(u"openSettings"_s));
    QCOMPARE(opened.size(), 1);
    // openSettings goes through the openUrl service, and the fragment takes the user to the part
    // about permissions.
    QCOMPARE(opened.first().fragment(), u"permissions"_s);

    // A host without a probe cannot say what is missing.
    QCOMPARE(failureOf(accessibility.invokeMethod(u"captureAccess"_s)).kind(),
             ChannelException::Kind::notImplemented);
}

void TestHostChannels::captureAccessCrossesAsNames()
{
    CaptureAccess probed;
    probed.backend = u"X11"_s;
    // One gap of each sort: the first stops the capture altogether, the second only makes it
    // worse. The checks below tell them apart.
    probed.gaps = {CaptureAccess::Gap::noXTest, CaptureAccess::Gap::noActiveWindowHint};
    HostChannels::Services services;
    services.captureAccess = [&] {
        return probed;
    };
    HostChannels channels(services);
    MethodChannel& accessibility = *channels.libraryEnds().accessibility;
    const QVariant answer = awaitFuture(accessibility.invokeMethod(u"captureAccess"_s));
    // The gaps cross the channel as names in their given order, not as enum numbers, so the two
    // ends needn't agree on numbering.
    QCOMPARE(answer.toMap().value(u"gaps"_s).toStringList(),
             (QStringList{u"no_xtest"_s, u"no_active_window_hint"_s}));
    const CaptureAccess read = CaptureAccess::fromChannelValue(answer);
    // Nothing is lost on the way there and back, the backend's name included.
    QCOMPARE(read, probed);
    QVERIFY(!read.captureWorks());
    QCOMPARE(read.degradingGaps(), QList{CaptureAccess::Gap::noActiveWindowHint});
    // Probed anew on every call.
    probed.gaps = {CaptureAccess::Gap::noXFixes};
    const CaptureAccess again = CaptureAccess::fromChannelValue(
        awaitFuture(accessibility.invokeMethod(u"captureAccess"_s)));
    // Missing XFixes alone doesn't stop the capture. The answer has also lost noXTest, so the
    // probe ran again and no earlier result was reused.
    QVERIFY(again.captureWorks());
    // Names a newer host may send are left out rather than misread.
    QVariantMap newer = probed.toChannelValue();
    // Of the three names the unknown one is dropped and the repeated one is kept once, which
    // leaves a single gap.
    newer[u"gaps"_s] = QStringList{u"no_portal"_s, u"no_xfixes"_s, u"no_xfixes"_s};
    QCOMPARE(CaptureAccess::fromChannelValue(newer).gaps, QList{CaptureAccess::Gap::noXFixes});
}

void TestHostChannels::unknownMethodsAreNotImplemented()
{
    // With no service set, the four channels still exist and answer, so the library can call them
    // without asking first what the host offers.
    HostChannels channels(HostChannels::Services{});
    const PlatformChannels ends = channels.libraryEnds();
    for (MethodChannel* channel : {ends.app, ends.accessibility, ends.startup, ends.menu}) {
        QCOMPARE(failureOf(channel->invokeMethod(u"noSuchMethod"_s)).kind(),
                 ChannelException::Kind::notImplemented);
    }
    // Without a window to remember, both calls still answer.
    QCOMPARE(awaitFuture(ends.app->invokeMethod(u"rememberFrontApp"_s)), QVariant());
    QCOMPARE(awaitFuture(ends.app->invokeMethod(u"restoreFrontApp"_s)), QVariant());
}

void TestHostChannels::aSecondStartHandsOverToTheFirst()
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(u"instance.socket"_s);
    SingleInstance first(socket);
    QVERIFY(!first.handOver({})); // nobody runs yet
    QVERIFY(first.listen());
    // The spies are set up before any other copy starts, so that no signal is missed.
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    QSignalSpy settings(&first, &SingleInstance::settingsRequested);

    SingleInstance second(socket);
    QVERIFY(second.handOver({}));
    // The handover is already accepted, but the signal comes only once this thread's event loop
    // has run; wait() runs it.
    QVERIFY(shows.wait());
    // A start at login hands over quietly.
    SingleInstance third(socket);
    QVERIFY(third.handOver({false, std::nullopt}));
    // That a signal stays away can't be waited for, so the event loop gets a short while in which
    // a wrong one would show up.
    QTest::qWait(100);
    QCOMPARE(shows.count(), 1);

    // "settings hotkeys" asks for that page.
    SingleInstance fourth(socket);
    QVERIFY(fourth.handOver({true, u"hotkeys"_s}));
    QVERIFY(settings.wait());
    QCOMPARE(settings.first().first().toString(), u"hotkeys"_s);
    // Asking for a settings page doesn't count as a show request too, so one start gives one
    // signal.
    QCOMPARE(shows.count(), 1);

    // "trigger" and "trigger --transform ID" act as the hotkeys; a custom transform's long
    // id arrives whole.
    QSignalSpy triggers(&first, &SingleInstance::triggerRequested);
    const QString custom = u"custom.preset.0f8fad5b-d9cb-469f-a165-70867728950e"_s;
    // The case without an id comes first. The signal then carries an empty string, which stands
    // for the plain trigger.
    for (const std::optional<QString>& id : {std::optional<QString>(), std::optional(custom)}) {
        SingleInstance trigger(socket);
        // The fields in order: show the window, the settings page, trigger, the transform's id.
        // Show is false, and the last line of the test confirms that no window was asked for.
        QVERIFY(trigger.handOver({false, std::nullopt, true, id}));
        QVERIFY(triggers.wait());
        QCOMPARE(triggers.last().first().toString(), id.value_or(QString()));
    }
    QCOMPARE(shows.count(), 1);
}

void TestHostChannels::theRunningCopyIgnoresWhatIsNotARequest()
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(u"instance.socket"_s);
    SingleInstance running(socket);
    QVERIFY(running.listen());
    QSignalSpy shows(&running, &SingleInstance::showRequested);
    QSignalSpy settings(&running, &SingleInstance::settingsRequested);
    // An endless line, a line without its end, and a known word with junk after it.
    for (const QByteArray& junk :
         {QByteArray(100000, 'x'), QByteArray("settings hotkeys"), QByteArray("show me\n")}) {
        QLocalSocket client;
        client.connectToServer(socket);
        QVERIFY(client.waitForConnected(1000));
        client.write(junk);
        client.waitForBytesWritten(1000);
        // The pause lets the running copy read the bytes while the connection is open, so the
        // unfinished line is judged both as it arrives and when the client leaves.
        QTest::qWait(50);
        client.disconnectFromServer();
    }
    QTest::qWait(100);
    // "settings hotkeys" has no line break at its end and "show me" isn't exactly "show", so
    // neither counts as the request it resembles.
    QCOMPARE(shows.count(), 0);
    QCOMPARE(settings.count(), 0);
    // It still answers a real request afterwards.
    SingleInstance later(socket);
    QVERIFY(later.handOver({}));
    QVERIFY(shows.wait());
}

void TestHostChannels::copiesStartedTogetherServeOnce()
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(u"instance.socket"_s);
    SingleInstance first(socket);
    SingleInstance second(socket);
    // Both found nobody running; the first to claim the place serves, the second may not
    // take the socket from it.
    QVERIFY(!first.handOver({}));
    QVERIFY(!second.handOver({}));
    QVERIFY(first.listen());
    // listen() fails because the first copy holds the claim, even though handOver() had told both
    // that nobody was running.
    QVERIFY(!second.listen());
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    // start() joins the two steps: the second copy can't serve, so it hands its request to the
    // first, which shows its window.
    QCOMPARE(second.start({}, 1000), SingleInstance::Outcome::handedOver);
    QVERIFY(shows.wait());

    // A claim held by a copy that never listens is reported, not ignored, after the wait.
    const QString silent = dir.filePath(u"silent.socket"_s);
    // The test takes the claim itself, under the name SingleInstance uses. If that name changes,
    // this line and the test below have to change with it.
    QLockFile held(silent + u".lock"_s);
    QVERIFY(held.tryLock(0));
    SingleInstance late(silent);
    // Nobody answers on the socket within the 200 milliseconds, and the claim isn't free, so the
    // copy can neither hand over nor serve.
    QCOMPARE(late.start({}, 200), SingleInstance::Outcome::unanswered);
    // Without the claim the late copy must not create the socket either.
    QVERIFY(!QFile::exists(silent));
}

void TestHostChannels::aClaimLeftByAnEndedCopyIsTaken()
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(u"instance.socket"_s);
    // A copy that ended without cleaning up (killed, crashed) leaves its lock behind.
    const pid_t child = ::fork();
    if (child == 0) {
        // _exit() ends the child at once without running destructors, so the QLockFile isn't
        // released and its file stays, as after a crash. It also keeps the child from running the
        // exit code of the test process it was copied from.
        QLockFile lock(socket + u".lock"_s);
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = -1;
    // The child has to be collected before the claim is tried: QLockFile takes over a lock when
    // its recorded process no longer exists, and an uncollected child still has its process id.
    QCOMPARE(::waitpid(child, &status, 0), child);
    // Status 0 means that the child really got the lock. Otherwise the test could pass without a
    // left-over claim.
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFile::exists(socket + u".lock"_s));

    SingleInstance next(socket);
    // The file alone doesn't count as a claim. The new copy takes it over and serves, and the
    // request below shows that its socket works.
    QCOMPARE(next.start({}, 1000), SingleInstance::Outcome::serving);
    QSignalSpy shows(&next, &SingleInstance::showRequested);
    SingleInstance later(socket);
    QVERIFY(later.handOver({}));
    QVERIFY(shows.wait());
}

QTEST_MAIN(TestHostChannels)
#include "tst_host_channels.moc"
