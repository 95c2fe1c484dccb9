// SPDX-License-Identifier: MIT
#include "app/cli/cli_commands.h"
#include "app_version.h"
#include "tests/support/run_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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
    void helpAndChecksFollowTheTable();
    void transformsLargeInputByteExact();
    void readsARegularFile_data();
    void readsARegularFile();
    void seesTheUsersTransforms();
    void recordsAndListsHistory();

private:
    using Result = ProcessResult;
    static Result run(const QStringList& arguments, const QByteArray& input = {})
    {
        return runProcess(QStringLiteral(QUELLOR_TEXT_EXECUTABLE), arguments, input);
    }

    // Preferences and history live here, never in the real home directory.
    QTemporaryDir m_home;
};

void TestCommandLine::initTestCase()
{
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", m_home.filePath(u"data"_s).toUtf8());
    // No translation language from the locale, so the built-in list is the whole list.
    qputenv("LC_ALL", "C");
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
    QTest::newRow("bad input for an instant transform fails on stderr")
        << QStringList{u"transform"_s, u"dev.json_format"_s} << QByteArray("{") << 1 << QByteArray()
        << QByteArray("Quellor_Text: invalid JSON input\n");
    QTest::newRow("bad Base64 fails the same way")
        << QStringList{u"transform"_s, u"encoding.base64_decode"_s} << QByteArray("%%%") << 1
        << QByteArray() << QByteArray("Quellor_Text: invalid Base64 input\n");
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
    QTest::newRow("an AI transform without a model for its tier")
        << QStringList{u"transform"_s, u"translate.other"_s, u"--argument=German"_s,
                       u"--provider=ollama"_s}
        << QByteArray("x") << 1 << QByteArray()
        << QByteArray("Quellor_Text: Bad state: No Standard model configured for Ollama.\n");
    QTest::newRow("an unknown provider")
        << QStringList{u"models"_s, u"acme"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("unknown provider 'acme'; one of: openai, anthropic");
    QTest::newRow("keys never come from the command line")
        << QStringList{u"key"_s, u"set"_s, u"openai"_s, u"sk-123"_s} << QByteArray() << 2
        << QByteArray() << QByteArray("use 'key set PROVIDER' (the key on standard input)");
    QTest::newRow("an option for another command")
        << QStringList{u"list"_s, u"--model=x"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("option '--model' only applies to transform");
    QTest::newRow("a period that does not exist")
        << QStringList{u"usage"_s, u"--period"_s, u"1y"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("--period takes 24h, 7d, 30d or all");
    QTest::newRow("no usage yet") << QStringList{u"usage"_s} << QByteArray() << 0
                                  << QByteArray("No API usage recorded yet.\n") << QByteArray();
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
    QTest::newRow("a switch given a value")
        << QStringList{u"list"_s, u"--json=yes"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("option '--json' takes no value");
    QTest::newRow("an option without its value")
        << QStringList{u"history"_s, u"--limit"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("option '--limit' requires a value");
    QTest::newRow("an option shared by two commands names both")
        << QStringList{u"usage"_s, u"--base-url=http://x"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("option '--base-url' only applies to transform and models");
    QTest::newRow("a key action that does not exist")
        << QStringList{u"key"_s, u"show"_s, u"openai"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("use 'key set PROVIDER'");
    QTest::newRow("list takes no operands") << QStringList{u"list"_s, u"all"_s} << QByteArray() << 2
                                            << QByteArray() << QByteArray("list takes no operands");
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << QByteArray() << 2
                                     << QByteArray() << QByteArray("unknown command");
    QTest::newRow("the desktop program without a display says so")
        << QStringList() << QByteArray() << 1 << QByteArray()
        << QByteArray("nor an X11 display (DISPLAY) is set");
    QTest::newRow("a login start without a display says so too")
        << QStringList{u"--launched-at-login"_s} << QByteArray() << 1 << QByteArray()
        << QByteArray("nor an X11 display (DISPLAY) is set");
    QTest::newRow("settings on a page it does not have")
        << QStringList{u"settings"_s, u"colours"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("use 'settings [general|ai|transforms|hotkeys|usage]'");
    QTest::newRow("settings with an option of another command")
        << QStringList{u"settings"_s, u"--json"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("option '--json' only applies to list");
    QTest::newRow("settings is the desktop program's, so it needs a display")
        << QStringList{u"settings"_s, u"hotkeys"_s} << QByteArray() << 1 << QByteArray()
        << QByteArray("nor an X11 display (DISPLAY) is set");
    QTest::newRow("trigger with no running copy starts one, which needs a display")
        << QStringList{u"trigger"_s} << QByteArray() << 1 << QByteArray()
        << QByteArray("nor an X11 display (DISPLAY) is set");
    QTest::newRow("a transform's trigger outside a desktop session says so")
        << QStringList{u"trigger"_s, u"--transform"_s, u"case.upper"_s} << QByteArray() << 1
        << QByteArray() << QByteArray("nor an X11 display (DISPLAY) is set");
    QTest::newRow("a transform's trigger needs the transform's id")
        << QStringList{u"trigger"_s, u"--transform"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("--transform");
    QTest::newRow("options without a command") << QStringList{u"--json"_s} << QByteArray() << 2
                                               << QByteArray() << QByteArray("missing command");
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

void TestCommandLine::helpAndChecksFollowTheTable()
{
    const Result help = run({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    for (const CliCommand& command : cliCommands()) {
        // A synopsis too long for its column stands on a line of its own.
        const QByteArray lead = "\n  " + command.synopsis().toUtf8();
        QVERIFY2(help.out.contains(QByteArray(lead + ' ')) ||
                     help.out.contains(QByteArray(lead + '\n')),
                 qPrintable(command.name));
        for (const CliOption& option : command.options) {
            const QByteArray line = "      " + option.name.toUtf8();
            QVERIFY2(help.out.contains(line), qPrintable(option.name));
        }
        // One operand too many is a usage error for every command.
        QStringList arguments{command.name};
        for (const CliOperand& operand : command.operands)
            arguments.append(operand.choices.value(0, u"openai"_s));
        arguments.append(u"extra"_s);
        const Result extra = run(arguments);
        QCOMPARE(extra.exitCode, 2);
        QVERIFY2(extra.err.contains("Try 'Quellor_Text --help'"), extra.err.constData());
    }
    for (const QByteArray& line : help.out.split('\n'))
        QVERIFY2(line.size() <= 79, line.constData());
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

void TestCommandLine::seesTheUsersTransforms()
{
    const QString config = m_home.filePath(u"config/halvark/quellor-text.conf"_s);
    QVERIFY(QDir().mkpath(QFileInfo(config).path()));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"([General]
translation_languages="[\"ja\"]"
custom_presets="[{\"id\":\"custom.preset.7\",\"name\":\"Pirate Talk\",\"instruction\":\"Talk like a pirate\",\"tier\":\"light\"}]"
)");
    file.close();

    const QList<QByteArray> rows = run({u"list"_s}).out.trimmed().split('\n');
    QCOMPARE(rows.size(), 64);
    QCOMPARE(rows[62], QByteArray("custom.preset.7\tCustom: Pirate Talk\tCustom"));
    QCOMPARE(rows[63], QByteArray("translate.ja\tTranslate to Japanese\tTranslation"));
    // Name contains it (10) and a keyword equals it (12).
    QCOMPARE(run({u"search"_s, u"pirate"_s}).out, QByteArray("22\tcustom.preset.7\n"));
    QVERIFY(run({u"search"_s, u"日本語"_s}).out.contains("translate.ja"));
    QFile::remove(config);
}

void TestCommandLine::recordsAndListsHistory()
{
    QCOMPARE(run({u"transform"_s, u"case.kebab"_s}, "Hello World").out, QByteArray("hello-world"));
    QCOMPARE(run({u"transform"_s, u"case.snake"_s}, "__--").exitCode, 0);   // empty result
    QCOMPARE(run({u"transform"_s, u"dev.json_format"_s}, "{").exitCode, 1); // no row

    const Result history = run({u"history"_s, u"--limit"_s, u"2"_s});
    QCOMPARE(history.exitCode, 0);
    const QList<QByteArray> rows = history.out.trimmed().split('\n');
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].endsWith("\tcase.snake\t4\t0"));
    QVERIFY(rows[1].endsWith("\tcase.kebab\t11\t11"));
    QVERIFY(!history.out.contains("Hello")); // texts only when asked for

    const Result full = run({u"history"_s, u"--full"_s});
    QVERIFY(full.out.contains("\tcase.kebab\t11\t11\tHello World\thello-world\n"));
    QCOMPARE(run({u"history"_s, u"--limit"_s, u"zero"_s}).exitCode, 2);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
