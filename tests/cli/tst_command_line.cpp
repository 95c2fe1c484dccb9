#include "app_version.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the real executable as a user would, without any display.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void listsAsJson();
    void transformsLargeInputByteExact();
    void readsARegularFile_data();
    void readsARegularFile();

private:
    struct Result {
        int exitCode;
        QByteArray out;
        QByteArray err;
    };
    Result run(const QStringList& arguments, const QByteArray& input = {});
};

void TestCommandLine::initTestCase()
{
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
}

TestCommandLine::Result TestCommandLine::run(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.start(QStringLiteral(QUELLOR_TEXT_EXECUTABLE), arguments);
    if (!process.waitForStarted())
        return {-1, {}, "not started"};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

void TestCommandLine::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("errContains");

    QTest::newRow("transform writes the result without a newline")
        << QStringList{u"transform"_s, u"case.snake"_s} << QByteArray("getUserProfile") << 0
        << QByteArray("get_user_profile") << QByteArray();
    QTest::newRow("transform keeps bytes exactly: CRLF, NUL, emoji")
        << QStringList{u"transform"_s, u"format.dedupe_lines"_s}
        << QByteArray("a\r\nb\0c\n\xf0\x9f\x98\x80\na\r", 14) << 0
        << QByteArray("a\r\nb\0c\n\xf0\x9f\x98\x80", 11) << QByteArray();
    QTest::newRow("transform of empty input")
        << QStringList{u"transform"_s, u"dev.count"_s} << QByteArray() << 0
        << QByteArray("Characters: 0\nCharacters (no spaces): 0\nWords: 0\nLines: 0")
        << QByteArray();
    QTest::newRow("an error result is still a result")
        << QStringList{u"transform"_s, u"dev.json_format"_s} << QByteArray("{") << 0
        << QByteArray("[Error: invalid JSON input]") << QByteArray();
    QTest::newRow("lone surrogates leave as U+FFFD")
        << QStringList{u"transform"_s, u"encoding.unicode_unescape"_s} << QByteArray("\\ud800!")
        << 0 << QByteArray("\xef\xbf\xbd!") << QByteArray();
    QTest::newRow("invalid UTF-8 is refused")
        << QStringList{u"transform"_s, u"case.upper"_s} << QByteArray("ok\xff") << 1 << QByteArray()
        << QByteArray("not valid UTF-8");
    QTest::newRow("unknown transform")
        << QStringList{u"transform"_s, u"case.nope"_s} << QByteArray("x") << 2 << QByteArray()
        << QByteArray("unknown transform 'case.nope'");
    QTest::newRow("a missing argument is named")
        << QStringList{u"transform"_s, u"translate.other"_s} << QByteArray("x") << 2 << QByteArray()
        << QByteArray("needs --argument TEXT (Language");
    QTest::newRow("AI transforms say they are not available yet")
        << QStringList{u"transform"_s, u"translate.other"_s, u"--argument=German"_s}
        << QByteArray("x") << 1 << QByteArray() << QByteArray("not available");
    QTest::newRow("search prints score and id")
        << QStringList{u"search"_s, u"kebab"_s} << QByteArray() << 0
        << QByteArray("33\tcase.kebab\n12\tcase.slugify\n") << QByteArray();
    QTest::newRow("search without a query") << QStringList{u"search"_s} << QByteArray() << 2
                                            << QByteArray() << QByteArray("search takes one QUERY");
    QTest::newRow("an option after -- is a query")
        << QStringList{u"search"_s, u"--"_s, u"--x"_s} << QByteArray() << 0 << QByteArray()
        << QByteArray();
    QTest::newRow("unknown option") << QStringList{u"list"_s, u"--bogus"_s} << QByteArray() << 2
                                    << QByteArray() << QByteArray("unrecognized option '--bogus'");
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << QByteArray() << 2
                                     << QByteArray() << QByteArray("unknown command");
    QTest::newRow("version") << QStringList{u"--version"_s} << QByteArray() << 0
                             << QByteArray("Quellor Text " QUELLOR_TEXT_VERSION "\n")
                             << QByteArray();
}

void TestCommandLine::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, errContains);
    const Result result = run(arguments, input);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, out);
    QVERIFY2(result.err.contains(errContains), result.err.constData());
    if (exitCode != 0)
        QVERIFY(!result.err.isEmpty() && result.err.endsWith('\n') && result.err.count('\n') <= 2);
}

void TestCommandLine::listsAsJson()
{
    const Result lines = run({u"list"_s});
    QCOMPARE(lines.exitCode, 0);
    const QList<QByteArray> rows = lines.out.trimmed().split('\n');
    QCOMPARE(rows.size(), 62);
    QCOMPARE(rows.front(), QByteArray("case.upper\tUPPERCASE\tCase Conversion"));
    QCOMPARE(rows.back(), QByteArray("custom.instruction\tCustom Instruction\tCustom"));

    const Result json = run({u"list"_s, u"--json"_s});
    QCOMPARE(json.exitCode, 0);
    QVERIFY(json.out.startsWith("[\n  {\n    \"id\": \"case.upper\",\n    \"name\": \"UPPERCASE\","
                                "\n    \"description\": \"Convert all characters to uppercase\","
                                "\n    \"category\": \"caseConversion\",\n    \"keywords\": ["));
    QVERIFY(json.out.contains("\"id\": \"translate.other\""));
    QVERIFY(json.out.contains("\"isAi\": true,\n    \"tier\": \"light\",\n    "
                              "\"requiresArgument\": false"));
    QVERIFY(json.out.endsWith("\"requiresArgument\": true\n  }\n]\n"));

    const Result help = run({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith("Usage: Quellor_Text"));
}

void TestCommandLine::transformsLargeInputByteExact()
{
    QByteArray input;
    for (int i = 0; i < 200000; ++i)
        input += "line é " + QByteArray::number(i % 977) + "\r\n";
    const Result result = run({u"transform"_s, u"format.reverse"_s}, input);
    QCOMPARE(result.exitCode, 0);
    // Reversing twice gives the input back.
    const Result back = run({u"transform"_s, u"format.reverse"_s}, result.out);
    QCOMPARE(back.out.size(), input.size());
    QVERIFY(back.out == input);
}

void TestCommandLine::readsARegularFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("text") << QByteArray("Hello, wörld") << 0 << QByteArray("HELLO, WÖRLD");
    QTest::newRow("empty file") << QByteArray() << 0 << QByteArray();
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9") << 1 << QByteArray();
}

void TestCommandLine::readsARegularFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    // A file on standard input is mapped rather than read through a pipe.
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(content);
    file.close();
    QProcess process;
    process.setStandardInputFile(file.fileName());
    process.start(QStringLiteral(QUELLOR_TEXT_EXECUTABLE), {u"transform"_s, u"case.upper"_s});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(process.readAllStandardOutput(), out);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
