// SPDX-License-Identifier: MIT
#include "tests/support/fake_provider.h"
#include "tests/support/run_process.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Protocol = FakeProvider::Protocol;

// The executable's AI commands against a provider on the loopback server, with keys in
// the real Secret Service (the launcher starts a private GNOME Keyring).
class TestCommandLineAi : public QObject {
    Q_OBJECT

private slots:
    // Runs once for the class, while init runs again before each test. The directories are
    // therefore shared by the tests, and the server is new for each.
    void initTestCase();
    void init();
    void keysRunsAndUsage();
    void streamsWhileTheAnswerArrives();
    void diffsTheWholeAnswer();
    void providerErrorsAndDeclines();
    void localProvidersAndModels();
    void withoutAKeyring();

private:
    using Result = ProcessResult;
    static Result run(const QStringList& arguments, const QByteArray& input = {})
    {
        return runProcess(QStringLiteral(QUELLOR_TEXT_EXECUTABLE), arguments, input);
    }
    // Only the presence of the variable counts, not its value. It divides the class in two:
    // withoutAKeyring runs when it is set, and the tests that store a key run when it is not.
    static bool keyringAvailable() { return !qEnvironmentVariableIsSet("QUELLOR_NO_KEYRING"); }

    QTemporaryDir m_home;
    // The fake provider is built on this server. Members are destroyed in reverse order, so
    // declaring the server first lets it outlive the provider.
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<FakeProvider> m_openAi;
};

// Config, data and cache all lie below m_home, so withoutAKeyring can search one directory tree
// for a leaked key.
void TestCommandLineAi::initTestCase()
{
    qunsetenv("DISPLAY");
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", m_home.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", m_home.filePath(u"cache"_s).toUtf8());
    qputenv("LC_ALL", "C");
}

// Each test gets its own server, so routes and answers set by one do not reach the next. The
// variable must be set again each time, as it carries the address of the new server to the child.
void TestCommandLineAi::init()
{
    m_server = std::make_unique<LoopbackHttpServer>();
    m_openAi = std::make_unique<FakeProvider>(*m_server, Protocol::openAi, u"sk-cli-0123456789"_s);
    qputenv("QUELLOR_OPENAI_BASE_URL", m_openAi->baseUrl().toUtf8());
}

// Follows one key through its life: stored, used for a priced run, sent to another server, and
// cleared, after which the same command fails.
void TestCommandLineAi::keysRunsAndUsage()
{
    if (!keyringAvailable())
        QSKIP("needs the Secret Service");
    // The key arrives with a newline, as from echo. The authorization header checked below has
    // none, so it was removed on the way in.
    QCOMPARE(run({u"key"_s, u"set"_s, u"openai"_s}, "sk-cli-0123456789\n").exitCode, 0);

    m_openAi->answer({{u"Good "_s, u"day."_s}, FakeProvider::Usage{1200, 300}});
    const QStringList formal{u"transform"_s, u"tone.formal"_s, u"--provider"_s,
                             u"openai"_s,    u"--model"_s,     u"gpt-4.1-mini"_s};
    Result result = run(formal, "hey there");
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray("Good day."));
    QCOMPARE(m_openAi->lastChatHeader("authorization"), QByteArray("Bearer sk-cli-0123456789"));
    QCOMPARE(m_openAi->lastChatBody().value(u"model"_s).toString(), u"gpt-4.1-mini"_s);
    // The overrides were for that run only.
    QFile prefs(m_home.filePath(u"config/halvark/quellor-text.conf"_s));
    // A missing file is fine too, since then nothing was saved at all.
    if (prefs.open(QIODevice::ReadOnly))
        QVERIFY(!prefs.readAll().contains("openai"));

    // The run's usage, priced by the built-in catalogue ($0.40 / $1.60 per million).
    result = run({u"usage"_s, u"--period"_s, u"24h"_s});
    QCOMPARE(result.exitCode, 0);
    // 1200 input tokens at $0.40 per million cost $0.00048, and 300 output tokens at $1.60 per
    // million cost the same. The sum of $0.00096 is shown with four decimals as $0.0010.
    QVERIFY2(result.out.contains("Total cost: $0.0010\nInput tokens: 1.2K\nOutput tokens: 300\n"),
             result.out.constData());
    // Totals, then by task, then by model.
    QVERIFY2(result.out.endsWith("\nBy Task\n  tone.formal\t$0.0010  (1.2K in / 300 out)\n"
                                 "\nBy Model\n  gpt-4.1-mini\t$0.0010  (1.2K in / 300 out)\n"),
             result.out.constData());

    // --base-url sends even a provider with a fixed server elsewhere, for that run.
    LoopbackHttpServer proxyServer;
    // This provider has a server of its own, so its request count of one shows that the call came
    // here and not to m_openAi.
    FakeProvider proxy(proxyServer, Protocol::openAi, u"sk-cli-0123456789"_s);
    proxy.answer({{u"via the proxy"_s}, FakeProvider::Usage{1, 1}});
    // Adds to a copy, because the unchanged arguments are used again after the key is cleared.
    result = run(QStringList(formal) << u"--base-url"_s << proxy.baseUrl(), "hey");
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, QByteArray("via the proxy"));
    QCOMPARE(proxy.chatRequestCount(), 1);

    QCOMPARE(run({u"key"_s, u"clear"_s, u"openai"_s}).exitCode, 0);
    result = run(formal, "hey");
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QByteArray("Quellor_Text: No AI provider API key set. Add one in Settings "
                                    "to use AI transforms.\n"));
    // A key of blanks only counts as no key and is refused.
    QCOMPARE(run({u"key"_s, u"set"_s, u"openai"_s}, "  \n").exitCode, 1);
    QCOMPARE(run({u"key"_s, u"set"_s, u"ollama"_s}, "k").err,
             QByteArray("Quellor_Text: Ollama does not use an API key\n"));
}

// Shows that output is passed on piece by piece, by looking at it while the server is still
// holding back the rest of the answer.
void TestCommandLineAi::streamsWhileTheAnswerArrives()
{
    if (!keyringAvailable())
        QSKIP("needs the Secret Service");
    QCOMPARE(run({u"key"_s, u"set"_s, u"openai"_s}, "sk-cli-0123456789").exitCode, 0);
    // Each piece two seconds after the one before: the first must be out long before the end.
    m_server->route("POST", "/v1/chat/completions", [](const LoopbackHttpServer::Request&) {
        const QByteArray body =
            FakeProvider::wireBody(Protocol::openAi, {u"first "_s, u"second "_s, u"third"_s}, {});
        // The body is cut 60 bytes before "second" and 60 before "third", so neither word travels
        // with an earlier piece. The middle length, third - second, makes the three parts join
        // without a gap or an overlap.
        const qsizetype second = body.indexOf("second");
        const qsizetype third = body.indexOf("third");
        return LoopbackHttpServer::Response{
            200,
            {{"content-type", "text/event-stream"}},
            {body.left(second - 60), body.mid(second - 60, third - second), body.mid(third - 60)},
            2000,
            true};
    });
    // run() returns only after the process has ended, which is too late to see the first piece by
    // itself.
    QProcess process;
    process.start(QStringLiteral(QUELLOR_TEXT_EXECUTABLE),
                  {u"transform"_s, u"tone.formal"_s, u"--provider=openai"_s, u"--model=m"_s});
    QVERIFY(process.waitForStarted());
    process.write("text");
    // The end of standard input tells the command that the text is complete. Without it the
    // command would keep waiting.
    process.closeWriteChannel();
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Turns the event loop in short steps instead of blocking, and gives up after 20 seconds so
    // that a silent child fails the check below and does not hang the test.
    while (!out.contains("first") && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        out += process.readAllStandardOutput();
    }
    // Equality, not just containment: had the output been held back, all three pieces would be
    // here at once.
    QCOMPARE(out, QByteArray("first "));
    QVERIFY(process.state() != QProcess::NotRunning);
    // The clock is not restarted, so 40 seconds is the limit for the whole exchange.
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 40000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    out += process.readAllStandardOutput();
    QCOMPARE(out, QByteArray("first second third"));
    QCOMPARE(process.exitCode(), 0);
}

// With --diff nothing streams: the first bytes out are the diff of the complete answer.
void TestCommandLineAi::diffsTheWholeAnswer()
{
    if (!keyringAvailable())
        QSKIP("needs the Secret Service");
    // Stored again because the tests share one keyring and an earlier one may have cleared or
    // changed the key.
    QCOMPARE(run({u"key"_s, u"set"_s, u"openai"_s}, "sk-cli-0123456789").exitCode, 0);
    m_server->route("POST", "/v1/chat/completions", [](const LoopbackHttpServer::Request&) {
        const QByteArray body = FakeProvider::wireBody(
            Protocol::openAi, {u"Dear first "_s, u"second "_s, u"third."_s}, {});
        const qsizetype second = body.indexOf("second");
        const qsizetype third = body.indexOf("third");
        return LoopbackHttpServer::Response{
            200,
            {{"content-type", "text/event-stream"}},
            {body.left(second - 60), body.mid(second - 60, third - second), body.mid(third - 60)},
            500,
            true};
    });
    QProcess process;
    process.start(QStringLiteral(QUELLOR_TEXT_EXECUTABLE),
                  {u"transform"_s, u"tone.formal"_s, u"--provider=openai"_s, u"--model=m"_s,
                   u"--diff"_s, u"--color=never"_s});
    QVERIFY(process.waitForStarted());
    process.write("hey first second third!");
    process.closeWriteChannel();
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Stops at the first bytes that appear, or when the process ends without any.
    while (out.isEmpty() && process.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        out += process.readAllStandardOutput();
    }
    out += process.readAllStandardOutput();
    // The complete answer is "Dear first second third.". Only the first word and the final mark
    // differ from the input, so the three words between stand without marks. A diff made from the
    // first piece alone would show them as removed.
    QCOMPARE(out, QByteArray("[-hey-]{+Dear+} first second third[-!-]{+.+}"));
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(process.exitCode(), 0);
}

void TestCommandLineAi::providerErrorsAndDeclines()
{
    if (!keyringAvailable())
        QSKIP("needs the Secret Service");
    // The fake provider expects another key, so it answers with 401. The error text must show a
    // placeholder where the server's message repeats the key, and the prepared answer must not
    // appear.
    QCOMPARE(run({u"key"_s, u"set"_s, u"openai"_s}, "sk-wrong-9876543210").exitCode, 0);
    m_openAi->answer({{u"never"_s}});
    const QStringList args{u"transform"_s, u"translate.other"_s, u"--argument=Klingon"_s,
                           u"--provider=openai"_s, u"--model=m"_s};
    Result result = run(args, "hello");
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.err, QByteArray("Quellor_Text: The server answered with an error (401).\n"
                                    "Incorrect API key provided: [API key].\n"));

    // A declined translation writes nothing to stdout, only the reason.
    QCOMPARE(run({u"key"_s, u"set"_s, u"openai"_s}, "sk-cli-0123456789").exitCode, 0);
    // The sentinel comes in two pieces, neither of which is the whole word. The first must be held
    // back until the next decides, or part of it would already be on standard output.
    m_openAi->answer({{u"__UNSUP"_s, u"PORTED__"_s}, FakeProvider::Usage{5, 5}});
    result = run(args, "hello");
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    QVERIFY(result.err.contains("it may not support that language"));

    // Text that starts like the sentinel but is not is written whole.
    m_openAi->answer({{u"__UNSUP"_s, u"PORTED__ is not"_s}});
    QCOMPARE(run(args, "hello").out, QByteArray("__UNSUPPORTED__ is not"));
}

// Covers providers that need no key, so it runs with or without a keyring.
void TestCommandLineAi::localProvidersAndModels()
{
    LoopbackHttpServer server;
    FakeProvider lmStudio(server, Protocol::openAi);
    lmStudio.answer({{u"local answer"_s}, FakeProvider::Usage{3, 2}});
    // The second id is an embedding model, which cannot answer a chat. The models check below
    // expects it to be left out.
    lmStudio.listing(R"({"data":[{"id":"qwen2.5-7b"},{"id":"text-embedding-nomic"}]})");
    const Result result = run({u"transform"_s, u"tone.formal"_s, u"--provider=lmstudio"_s,
                               u"--model=qwen2.5-7b"_s, u"--base-url"_s, lmStudio.baseUrl()},
                              "x");
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, QByteArray("local answer"));
    // No key is configured for a local provider, so the request must carry no authorization
    // header.
    QVERIFY(lmStudio.lastChatHeader("authorization").isEmpty());

    // An answer cut at the model's output limit: its text went out as it arrived, then
    // the reason on stderr and status 1; the history keeps no row for it.
    const qsizetype rowsBefore = run({u"history"_s}).out.count('\n');
    FakeProvider::Answer cut{{u"Half of "_s, u"it"_s}, FakeProvider::Usage{3, 2}};
    cut.stopReason = u"length"_s;
    lmStudio.answer(cut);
    const Result cutResult = run({u"transform"_s, u"tone.formal"_s, u"--provider=lmstudio"_s,
                                  u"--model=qwen2.5-7b"_s, u"--base-url"_s, lmStudio.baseUrl()},
                                 "x");
    QCOMPARE(cutResult.exitCode, 1);
    QCOMPARE(cutResult.out, QByteArray("Half of it"));
    // The text before it went out without a final newline, so the message starts with one to stand
    // on its own line.
    QCOMPARE(cutResult.err, QByteArray("\nQuellor_Text: The answer was cut off at the model's "
                                       "output limit (length)\n"));
    QCOMPARE(run({u"history"_s}).out.count('\n'), rowsBefore);

    const Result models = run({u"models"_s, u"lmstudio"_s, u"--base-url"_s, lmStudio.baseUrl()});
    QCOMPARE(models.exitCode, 0);
    QCOMPARE(models.out, QByteArray("qwen2.5-7b\tqwen2.5-7b\tFree\n"));

    // This provider has no server address of its own and none was given, so the command fails with
    // an explanation of where to enter one.
    const Result unset = run({u"models"_s, u"other"_s});
    QCOMPARE(unset.exitCode, 1);
    QCOMPARE(unset.err, QByteArray("Quellor_Text: Couldn't load models from Other "
                                   "(OpenAI-compatible): The server address is not set: enter it "
                                   "in Settings \xe2\x80\xba AI Models (on the command line, "
                                   "--base-url)\n"));

    // Nothing is expected to listen on this port, so the connection is refused. The user gets
    // advice, not a raw network error.
    const Result down = run({u"models"_s, u"llamacpp"_s, u"--base-url=http://127.0.0.1:9/v1"_s});
    QCOMPARE(down.exitCode, 1);
    QCOMPARE(down.err, QByteArray("Quellor_Text: Couldn't reach llama.cpp. Make sure it's running "
                                  "and the server URL is correct.\n"));
}

// Without a keyring a key must be refused, not written to some file instead.
void TestCommandLineAi::withoutAKeyring()
{
    if (keyringAvailable())
        QSKIP("runs with no session bus (QUELLOR_NO_KEYRING)");
    const Result set = run({u"key"_s, u"set"_s, u"openai"_s}, "sk-never-stored");
    QCOMPARE(set.exitCode, 1);
    QVERIFY2(
        set.err.startsWith("Quellor_Text: The system keyring (Secret Service) is not available"),
        set.err.constData());
    // The message must not repeat the key either, since standard error often ends up in logs.
    QVERIFY(!set.err.contains("sk-never-stored"));
    const Result runResult = run({u"transform"_s, u"tone.formal"_s, u"--provider=openai"_s}, "x");
    QCOMPARE(runResult.exitCode, 1);
    QVERIFY(runResult.err.contains("keyring"));
    // Nothing anywhere on disk holds the key.
    QDirIterator files(m_home.path(), QDir::Files, QDirIterator::Subdirectories);
    // Reads each file that the runs left in the config, data and cache directories.
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("sk-never-stored"));
    }
}

QTEST_GUILESS_MAIN(TestCommandLineAi)
#include "tst_command_line_ai.moc"
