// SPDX-License-Identifier: MIT
#include "app/cli/cli_commands.h"
#include "app_version.h"
#include "tests/support/run_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// Runs the real executable as a user would, without any display.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the tests, then runs the others in the order declared
    // here, calling a _data slot just before the test it feeds. The order matters: the tests share
    // one home directory, so rows that one run adds to the history are still there for the next,
    // and leavesLargeRunsOutOfTheHistory needs rows recorded before it.
    void initTestCase();
    void commands_data();
    void commands();
    void listsAsJson();
    void helpAndChecksFollowTheTable();
    void diffColoursOnATerminal_data();
    void diffColoursOnATerminal();
    void transformsLargeInputByteExact();
    void largeInputsStreamFromTheBytes_data();
    void largeInputsStreamFromTheBytes();
    void refusesALargeInputThatIsNotUtf8AtItsEnd();
    void reportsBadLargeInputOnStandardError_data();
    void reportsBadLargeInputOnStandardError();
    void readsARegularFile_data();
    void readsARegularFile();
    void seesTheUsersTransforms();
    void recordsAndListsHistory();
    void leavesLargeRunsOutOfTheHistory();

private:
    using Result = ProcessResult;
    // Feeds the input to the executable as a whole and returns once it has ended, with its exit
    // code and both output streams. Tests that need a regular file on standard input start a
    // QProcess themselves instead. The child inherits this process's environment, which is how the
    // variables set in initTestCase reach it.
    static Result run(const QStringList& arguments, const QByteArray& input = {})
    {
        return runProcess(QStringLiteral(QUELLOR_TEXT_EXECUTABLE), arguments, input);
    }

    // Preferences and history live here, never in the real home directory.
    QTemporaryDir m_home;
};

// Changes the environment of the test process itself, so it must come before the first child is
// started. The rows of commands_data that expect a missing display depend on both display
// variables being gone.
void TestCommandLine::initTestCase()
{
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    // The child looks for its preferences and data under these two directories.
    // seesTheUsersTransforms writes its preferences file below the same config directory, so the
    // two paths must stay in step.
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", m_home.filePath(u"data"_s).toUtf8());
    // No translation language from the locale, so the built-in list is the whole list.
    qputenv("LC_ALL", "C");
}

// Each row is one command line with its input and what must come of it. Exit code 0 is success, 1
// is a command that was understood but failed, and 2 is a command line that was used wrongly.
// Standard output is compared whole, so a row that expects a failure also demands that nothing was
// written there.
void TestCommandLine::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    // A part of the message is enough here. An empty value is contained in any text, so rows that
    // leave it empty make no demand on standard error.
    QTest::addColumn<QByteArray>("errContains");

    QTest::newRow("transform writes the result without a newline")
        << QStringList{u"transform"_s, u"case.snake"_s} << QByteArray("getUserProfile") << 0
        << QByteArray("get_user_profile") << QByteArray();
    // The lengths are given because the data holds a NUL, at which a plain C string would end. The
    // input is 14 bytes in four lines: "a\r", "b\0c", the emoji, and "a\r" again. The last repeats
    // the first, so it goes together with the newline before it, and 11 bytes remain.
    QTest::newRow("transform keeps bytes exactly: CRLF, NUL, emoji")
        << QStringList{u"transform"_s, u"format.dedupe_lines"_s}
        << QByteArray("a\r\nb\0c\n\xf0\x9f\x98\x80\na\r", 14) << 0
        << QByteArray("a\r\nb\0c\n\xf0\x9f\x98\x80", 11) << QByteArray();
    // Empty input is a valid text and not an error. It counts as zero lines, not as one empty
    // line.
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
    // The input is the escape as seven plain ASCII characters, which is valid UTF-8. Unescaping it
    // gives half a surrogate pair, which UTF-8 cannot express, so the replacement character's
    // three bytes go out and the run still succeeds.
    QTest::newRow("lone surrogates leave as U+FFFD")
        << QStringList{u"transform"_s, u"encoding.unicode_unescape"_s} << QByteArray("\\ud800!")
        << 0 << QByteArray("\xef\xbf\xbd!") << QByteArray();
    // The byte 0xFF occurs nowhere in valid UTF-8. The good "ok" before it must not be written
    // either.
    QTest::newRow("invalid UTF-8 is refused")
        << QStringList{u"transform"_s, u"case.upper"_s} << QByteArray("ok\xff") << 1 << QByteArray()
        << QByteArray("not valid UTF-8");
    QTest::newRow("unknown transform")
        << QStringList{u"transform"_s, u"case.nope"_s} << QByteArray("x") << 2 << QByteArray()
        << QByteArray("unknown transform 'case.nope'");
    // A transform that needs an argument and gets none is a usage error, so the code is 2. The
    // next row supplies the argument and gets one step further, to the missing model, which is a
    // failure with code 1.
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
    // The key is one word too many for this command, so the call is refused as a usage error
    // before anything is stored.
    QTest::newRow("keys never come from the command line")
        << QStringList{u"key"_s, u"set"_s, u"openai"_s, u"sk-123"_s} << QByteArray() << 2
        << QByteArray() << QByteArray("use 'key set PROVIDER' (the key on standard input)");
    QTest::newRow("an option for another command")
        << QStringList{u"list"_s, u"--model=x"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("option '--model' only applies to transform");
    QTest::newRow("a period that does not exist")
        << QStringList{u"usage"_s, u"--period"_s, u"1y"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("--period takes 24h, 7d, 30d or all");
    // Holds because the data directory starts empty and no test in this class completes an AI run.
    QTest::newRow("no usage yet") << QStringList{u"usage"_s} << QByteArray() << 0
                                  << QByteArray("No API usage recorded yet.\n") << QByteArray();
    // Each line is a score, a tab and an id, with the best match first.
    QTest::newRow("search prints score and id")
        << QStringList{u"search"_s, u"kebab"_s} << QByteArray() << 0
        << QByteArray("33\tcase.kebab\n12\tcase.slugify\n") << QByteArray();
    QTest::newRow("search without a query") << QStringList{u"search"_s} << QByteArray() << 2
                                            << QByteArray() << QByteArray("search takes one QUERY");
    // After "--" even a word with leading dashes is an operand, so this searches for "--x".
    // Finding nothing is a success with empty output, not an error.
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
    // The message builds its list from the commands that accept the option, so giving the option
    // to a further command changes this text.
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
    // No arguments at all means the desktop program. It must end with a message and code 1 when
    // there is no display to open, not hang or crash.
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
    // A trigger is handed to a running copy if there is one. Here there is none, so the command
    // falls back to starting the desktop program and fails for want of a display.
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
    // Removed words stand in [-...-] and added ones in {+...+}. The comma and the spaces are the
    // same on both sides, so they stay outside the marks: "it," becomes "[-it-]{+IT+},".
    QTest::newRow("--diff marks what the transform changed, in git's word-diff form")
        << QStringList{u"transform"_s, u"case.upper"_s, u"--diff"_s} << QByteArray("make it, loud")
        << 0 << QByteArray("[-make-]{+MAKE+} [-it-]{+IT+}, [-loud-]{+LOUD+}") << QByteArray();
    // The emoji is two code points, a thumbs-up and a skin tone, and must not be split by a mark.
    // The runs of two and three spaces are each replaced as a whole by one space, and the
    // unchanged CR LF passes through as it is.
    QTest::newRow("--diff keeps CR LF and emoji whole and shows removed spaces")
        << QStringList{u"transform"_s, u"format.remove_extra_spaces"_s, u"--diff"_s}
        << QByteArray("a  \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd   b\r\nc") << 0
        << QByteArray("a[-  -]{+ +}\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd[-   -]{+ +}b\r\nc")
        << QByteArray();
    QTest::newRow("--diff of a result equal to its input prints the input")
        << QStringList{u"transform"_s, u"case.lower"_s, u"--diff"_s}
        << QByteArray("already lower\n") << 0 << QByteArray("already lower\n") << QByteArray();
    QTest::newRow("--diff of empty input prints nothing")
        << QStringList{u"transform"_s, u"case.upper"_s, u"--diff"_s} << QByteArray() << 0
        << QByteArray() << QByteArray();
    // Red (31) is for removed and green (32) for added text, and each mark is closed by its own
    // reset. Standard output is a pipe in this test, so the colours show that "always" overrides
    // the check for a terminal.
    QTest::newRow("--color=always colours the marks as git does")
        << QStringList{u"transform"_s, u"case.upper"_s, u"--diff"_s, u"--color=always"_s}
        << QByteArray("hi there") << 0
        << QByteArray("\x1b[31m[-hi-]\x1b[m\x1b[32m{+HI+}\x1b[m \x1b[31m[-there-]\x1b[m\x1b[32m{+"
                      "THERE+}\x1b[m")
        << QByteArray();
    // The other half of "auto", with a real terminal, is in diffColoursOnATerminal. This row also
    // passes the value as a separate word, where the rows around it use an equals sign.
    QTest::newRow("--color=auto on a pipe prints no colour")
        << QStringList{u"transform"_s, u"case.upper"_s, u"--diff"_s, u"--color"_s, u"auto"_s}
        << QByteArray("hi") << 0 << QByteArray("[-hi-]{+HI+}") << QByteArray();
    QTest::newRow("--color=never prints no colour")
        << QStringList{u"transform"_s, u"case.upper"_s, u"--diff"_s, u"--color=never"_s}
        << QByteArray("hi") << 0 << QByteArray("[-hi-]{+HI+}") << QByteArray();
    QTest::newRow("a --color that is not auto, always or never")
        << QStringList{u"transform"_s, u"case.upper"_s, u"--diff"_s, u"--color=yes"_s}
        << QByteArray("hi") << 2 << QByteArray()
        << QByteArray("Quellor_Text: --color takes auto, always or never\n");
    // The value itself is valid, but without --diff there is nothing to colour. The option is
    // refused as a usage error, not ignored.
    QTest::newRow("--color without --diff")
        << QStringList{u"transform"_s, u"case.upper"_s, u"--color=always"_s} << QByteArray("hi")
        << 2 << QByteArray() << QByteArray("Quellor_Text: --color applies to --diff only\n");
    QTest::newRow("--diff belongs to transform")
        << QStringList{u"list"_s, u"--diff"_s} << QByteArray() << 2 << QByteArray()
        << QByteArray("option '--diff' only applies to transform");
    // The version macro is a string literal that the compiler joins with its neighbours, so the
    // row follows the version header without being edited.
    QTest::newRow("version") << QStringList{u"--version"_s} << QByteArray() << 0
                             << QByteArray("Quellor Text " QUELLOR_TEXT_VERSION "\n")
                             << QByteArray();
}

// Runs one row of commands_data. A failed comparison returns at once, so a wrong exit code is
// reported ahead of the output differences that usually come with it.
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
    // Failures must explain themselves: standard error holds some text, ends its last line, and
    // has at most two lines, which leaves room for the message and a hint.
    if (exitCode != 0)
        QVERIFY(!result.err.isEmpty() && result.err.endsWith('\n') && result.err.count('\n') <= 2);
}

void TestCommandLine::listsAsJson()
{
    const Result lines = run({u"list"_s});
    QCOMPARE(lines.exitCode, 0);
    // Trimming removes the final newline, which would otherwise give an extra empty row after the
    // split.
    const QList<QByteArray> rows = lines.out.trimmed().split('\n');
    // This is the count of built-in transforms alone, which is why initTestCase fixes the locale
    // and the preferences are still absent. A new built-in changes this number and also the 64 and
    // the row indexes in seesTheUsersTransforms.
    QCOMPARE(rows.size(), 62);
    QCOMPARE(rows.front(), QByteArray("case.upper\tUPPERCASE\tCase Conversion"));
    QCOMPARE(rows.back(), QByteArray("custom.instruction\tCustom Instruction\tCustom"));

    const Result json = run({u"list"_s, u"--json"_s});
    QCOMPARE(json.exitCode, 0);
    // The start and the end are compared byte for byte, so the order of the names, the two-space
    // indent and the final newline are part of what is promised to scripts that read this.
    QVERIFY(json.out.startsWith("[\n  {\n    \"id\": \"case.upper\",\n    \"name\": \"UPPERCASE\","
                                "\n    \"description\": \"Convert all characters to uppercase\","
                                "\n    \"category\": \"caseConversion\",\n    \"keywords\": ["));
    QVERIFY(json.out.contains("\"id\": \"translate.other\""));
    // The tier stands between isAi and requiresArgument.
    QVERIFY(json.out.contains("\"isAi\": true,\n    \"tier\": \"light\",\n    "
                              "\"requiresArgument\": false"));
    QVERIFY(json.out.endsWith("\"requiresArgument\": true\n  }\n]\n"));

    const Result help = run({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith("Usage: Quellor_Text"));
}

// An empty colour leaves the option out, so "auto" decides by the terminal and by TERM. The last
// row shows that an explicit "never" wins even on a terminal that can show colour.
void TestCommandLine::diffColoursOnATerminal_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QByteArray>("term");
    QTest::addColumn<bool>("coloured");
    QTest::newRow("auto on a terminal colours") << QString() << QByteArray("xterm") << true;
    QTest::newRow("auto on a dumb terminal does not") << QString() << QByteArray("dumb") << false;
    QTest::newRow("never on a terminal does not")
        << u"--color=never"_s << QByteArray("xterm") << false;
}

// Standard output on a pseudo-terminal, as in an interactive shell: util-linux's script
// runs the command on one and copies what it shows.
void TestCommandLine::diffColoursOnATerminal()
{
    QFETCH(QString, colour);
    QFETCH(QByteArray, term);
    QFETCH(bool, coloured);
    const QString script = QStandardPaths::findExecutable(u"script"_s);
    // Without the tool there is no pseudo-terminal to test on, so the row is skipped, not failed.
    if (script.isEmpty())
        QSKIP("needs script (util-linux)");
    QTemporaryFile input;
    QVERIFY(input.open());
    input.write("hi there");
    // The file stays open here while the child reads it by name, so the bytes must leave Qt's
    // write buffer first.
    input.flush();
    // script hands this line to a shell, hence the quotes around the two paths. The input is
    // redirected from the file, so only the output side is the terminal. Giving all three values
    // in one arg call keeps a percent sign in a path from being taken for a later placeholder.
    const QString command = u"'%1' transform case.upper --diff %2 < '%3'"_s.arg(
        QStringLiteral(QUELLOR_TEXT_EXECUTABLE), colour, input.fileName());
    // TERM is set for the whole test process because the child inherits it. It is put back right
    // after the run, before the checks, since a failing check returns from the function.
    const QByteArray savedTerm = qgetenv("TERM");
    qputenv("TERM", term);
    // -q drops script's own start and end messages, -e passes on the exit status of the command,
    // and -c gives the command. The recording goes to /dev/null because the copy on standard
    // output is the one examined.
    const Result result = runProcess(script, {u"-qec"_s, command, u"/dev/null"_s});
    qputenv("TERM", savedTerm);
    QCOMPARE(result.exitCode, 0);
    const QByteArray marks = coloured ? QByteArray("\x1b[31m[-hi-]\x1b[m\x1b[32m{+HI+}\x1b[m")
                                      : QByteArray("[-hi-]{+HI+} [-there-]{+THERE+}");
    // The output is searched and not compared whole, as a terminal may change or add bytes, such
    // as line ends. It is printed in hex so that escape bytes can be seen in a failure.
    QVERIFY2(result.out.contains(marks), result.out.toHex(' ').constData());
    // An uncoloured run must hold no escape byte at all, not merely lack the expected colours.
    QCOMPARE(result.out.contains('\x1b'), coloured);
}

// Walks the command table that is linked into this test and holds the real executable to it: each
// command and option must appear in the help, and each command must reject a surplus operand. A
// command added to the table is covered without a change here.
void TestCommandLine::helpAndChecksFollowTheTable()
{
    const Result help = run({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    for (const CliCommand& command : cliCommands()) {
        // A synopsis too long for its column stands on a line of its own.
        const QByteArray lead = "\n  " + command.synopsis().toUtf8();
        // The character after the synopsis must be a space or a line end. Otherwise a synopsis
        // that is the beginning of a longer one would be found by mistake.
        QVERIFY2(help.out.contains(QByteArray(lead + ' ')) ||
                     help.out.contains(QByteArray(lead + '\n')),
                 qPrintable(command.name));
        for (const CliOption& option : command.options) {
            const QByteArray line = "      " + option.name.toUtf8();
            QVERIFY2(help.out.contains(line), qPrintable(option.name));
        }
        // One operand too many is a usage error for every command.
        QStringList arguments{command.name};
        // Builds a command line that is right up to the last word, so that only the surplus
        // operand can be at fault. An operand with fixed choices gets the first of them, and one
        // without gets "openai", which serves as a provider or as free text.
        for (const CliOperand& operand : command.operands)
            arguments.append(operand.choices.value(0, u"openai"_s));
        arguments.append(u"extra"_s);
        const Result extra = run(arguments);
        QCOMPARE(extra.exitCode, 2);
        QVERIFY2(extra.err.contains("Try 'Quellor_Text --help'"), extra.err.constData());
    }
    // Keeps the help within an 80-column terminal. The size counts bytes, so a character outside
    // ASCII takes up more than one of the 79.
    for (const QByteArray& line : help.out.split('\n'))
        QVERIFY2(line.size() <= 79, line.constData());
}

// Checks a large round trip without spelling out the expected text.
void TestCommandLine::transformsLargeInputByteExact()
{
    QByteArray input;
    // Each line is at least 11 bytes, which makes more than 2 MB in all. The two-byte é and the CR
    // LF ends would show a cut in the middle of a character or a lost carriage return.
    for (int i = 0; i < 200000; ++i)
        input += "line é " + QByteArray::number(i % 977) + "\r\n";
    const Result result = run({u"transform"_s, u"format.reverse"_s}, input);
    QCOMPARE(result.exitCode, 0);
    // Reversing twice gives the input back.
    const Result back = run({u"transform"_s, u"format.reverse"_s}, result.out);
    // The sizes come first because a mismatch then prints two short numbers. The byte comparison
    // after it uses QVERIFY, which does not print the megabytes themselves.
    QCOMPARE(back.out.size(), input.size());
    QVERIFY(back.out == input);
}

void TestCommandLine::largeInputsStreamFromTheBytes_data()
{
    // Inputs past 1 MiB run on the UTF-8 bytes, from a file or a pipe alike.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("fromFile");

    // 7919 shares no factor with 120000, so the products modulo 120000 give each number from 0 to
    // 119999 exactly once, well mixed: 0, 7919, 15838 and so on. At 12 bytes a line the text is
    // 1,440,000 bytes, past the 1,048,576 of the limit.
    QByteArray shuffled;
    for (int i = 0; i < 120000; ++i) {
        // The capital letter alternates from line to line, so a sort that minded case would put
        // all the "Line" rows before the "line" rows. The zero padding makes the order of the text
        // the order of the numbers.
        shuffled += (i % 2 ? "Line " : "line ") +
                    QByteArray::number((i * 7919) % 120000).rightJustified(6, '0') + '\n';
    }
    // The expected order: by number, the case of "line" not counting; the input's last
    // line is empty and sorts first.
    QList<QByteArray> lines = shuffled.split('\n');
    // The numbers differ from line to line, so no two lines are equal under this comparison. The
    // joined result begins with a newline, from the empty line now in front, and has none at its
    // end.
    std::stable_sort(lines.begin(), lines.end(), [](const QByteArray& a, const QByteArray& b) {
        return a.toLower() < b.toLower();
    });
    QTest::newRow("sorting lines from a pipe")
        << u"format.sort_lines"_s << shuffled << lines.join('\n') << false;
    QTest::newRow("sorting lines from a file")
        << u"format.sort_lines"_s << shuffled << lines.join('\n') << true;

    QByteArray prose;
    // 3 << 19 is 1,572,864 bytes, one and a half times the limit. The literal is broken after \x9f
    // because the following "e" is a hex digit and would be read as part of the escape.
    while (prose.size() < (3 << 19))
        prose += "Stra\xc3\x9f"
                 "e caf\xc3\xa9 \xce\xa3\xce\xa3 ok\n";
    // The sharp s becomes two letters, é becomes É, and the sigmas are capitals already. The
    // replacement works on a copy, since replace changes the array it is called on.
    QTest::newRow("upper-casing with special mappings")
        << u"case.upper"_s << prose
        << QByteArray(prose).replace("Stra\xc3\x9f"
                                     "e caf\xc3\xa9 \xce\xa3\xce\xa3 ok",
                                     "STRASSE CAF\xc3\x89 \xce\xa3\xce\xa3 OK")
        << true;

    QByteArray records = "[";
    QByteArray minified = "[";
    for (int i = 0; i < 60000; ++i) {
        records += QByteArray(i ? ",\n  " : "") + R"({"a": 1.50, "b": "\u00e9", "c": [1e2, -0]})";
        minified += QByteArray(i ? "," : "") + "{\"a\":1.5,\"b\":\"\xc3\xa9\",\"c\":[100.0,0]}";
    }
    QTest::newRow("minifying JSON")
        << u"dev.json_minify"_s << records + "]" << minified + "]" << true;
    // A repeated name is left to the document: the later value at the first position.
    QByteArray repeated = "[";
    QByteArray kept = "[";
    for (int i = 0; i < 60000; ++i) {
        repeated += QByteArray(i ? "," : "") + R"({"a":1,"b":2,"a":3,"pad":"0123456789"})";
        kept += QByteArray(i ? "," : "") + R"({"a":3,"b":2,"pad":"0123456789"})";
    }
    QTest::newRow("minifying JSON that repeats a name")
        << u"dev.json_minify"_s << repeated + "]" << kept + "]" << false;
}

void TestCommandLine::largeInputsStreamFromTheBytes()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QFETCH(bool, fromFile);
    // Guards the rows themselves: a text that shrank to the limit or below would still pass but no
    // longer test the path for large input.
    QVERIFY(input.size() > (1 << 20));
    QByteArray out;
    // run() would deliver the bytes through a pipe, so this branch starts the process itself with
    // a regular file as its standard input.
    if (fromFile) {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(input);
        // Closing writes out what is buffered but keeps the file on disk. It is deleted when the
        // object goes out of scope, after the process has finished.
        file.close();
        QProcess process;
        process.setStandardInputFile(file.fileName());
        process.start(QStringLiteral(QUELLOR_TEXT_EXECUTABLE), {u"transform"_s, id});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        out = process.readAllStandardOutput();
    } else {
        const Result result = run({u"transform"_s, id}, input);
        QCOMPARE(result.exitCode, 0);
        out = result.out;
    }
    QCOMPARE(out.size(), expected.size());
    QVERIFY(out == expected);
}

void TestCommandLine::refusesALargeInputThatIsNotUtf8AtItsEnd()
{
    // Checked before anything is written: no partial result.
    const QByteArray input = QByteArray(2 << 20, 'a') + "\xff";
    const Result result = run({u"transform"_s, u"case.upper"_s}, input);
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.out.isEmpty());
    QVERIFY(result.err.contains("not valid UTF-8"));
}

// Each input is well formed up to its last bytes, so the fault is met only after more than 1 MiB
// has been read.
void TestCommandLine::reportsBadLargeInputOnStandardError_data()
{
    // Large inputs take the UTF-8 forms; bad ones fail as small ones do, nothing written.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("reason");
    QByteArray records = "[";
    // Every record carries its own comma inside the raw string, so the bracket added below leaves
    // ",]" at the end. At 21 bytes each, 60000 records make 1,260,000 bytes.
    for (int i = 0; i < 60000; ++i)
        records += R"({"a": 1.5, "b": "x"},)";
    QTest::newRow("JSON with a trailing comma, formatted")
        << u"dev.json_format"_s << records + "]" << QByteArray("invalid JSON input");
    QTest::newRow("JSON with a trailing comma, minified")
        << u"dev.json_minify"_s << records + "]" << QByteArray("invalid JSON input");
    // 2 << 20 letters are a multiple of four and so valid Base64 by themselves. Only the asterisk,
    // which is outside the alphabet, makes it fail.
    QTest::newRow("Base64 with a stray character at its end")
        << u"encoding.base64_decode"_s << QByteArray(2 << 20, 'Q') + "*"
        << QByteArray("invalid Base64 input");
    QTest::newRow("a percent sign without two hex digits")
        << u"encoding.url_decode"_s << QByteArray(2 << 20, 'a') + "%4"
        << QByteArray("invalid URL-encoded input");
    QTest::newRow("a JSON string with an unknown escape")
        << u"encoding.json_unescape"_s << QByteArray(2 << 20, 'a') + "\\x"
        << QByteArray("invalid JSON string");
    // The last code point is U+10FFFF, and this escape names the number right after it.
    QTest::newRow("an escape beyond the last code point")
        << u"encoding.unicode_unescape"_s << QByteArray(2 << 20, 'a') + "\\u{110000}"
        << QByteArray("invalid Unicode escape");
}

void TestCommandLine::reportsBadLargeInputOnStandardError()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, reason);
    QVERIFY(input.size() > (1 << 20));
    const Result result = run({u"transform"_s, id}, input);
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains(reason), result.err.constData());
}

void TestCommandLine::readsARegularFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("text") << QByteArray("Hello, wörld") << 0 << QByteArray("HELLO, WÖRLD");
    // A mapping of length zero is an error on Linux, so the empty file is a case of its own. It
    // must give empty output and success.
    QTest::newRow("empty file") << QByteArray() << 0 << QByteArray();
    // 0xE9 is é in Latin-1, but in UTF-8 it begins a three-byte sequence that the file does not
    // finish.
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

// Writes a preferences file by hand and checks that list and search pick up the user's preset and
// language on the next run.
void TestCommandLine::seesTheUsersTransforms()
{
    const QString config = m_home.filePath(u"config/halvark/quellor-text.conf"_s);
    QVERIFY(QDir().mkpath(QFileInfo(config).path()));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The values are JSON inside the quoted strings of an INI file, hence the escaped quotes. The
    // raw string passes the backslashes on to the file unchanged.
    file.write(R"([General]
translation_languages="[\"ja\"]"
custom_presets="[{\"id\":\"custom.preset.7\",\"name\":\"Pirate Talk\",\"instruction\":\"Talk like a pirate\",\"tier\":\"light\"}]"
)");
    file.close();

    const QList<QByteArray> rows = run({u"list"_s}).out.trimmed().split('\n');
    // The 62 built-in transforms, one preset and one language. The user's entries follow the
    // built-in ones, so they have the last two indexes.
    QCOMPARE(rows.size(), 64);
    QCOMPARE(rows[62], QByteArray("custom.preset.7\tCustom: Pirate Talk\tCustom"));
    QCOMPARE(rows[63], QByteArray("translate.ja\tTranslate to Japanese\tTranslation"));
    // Name contains it (10) and a keyword equals it (12).
    QCOMPARE(run({u"search"_s, u"pirate"_s}).out, QByteArray("22\tcustom.preset.7\n"));
    // A language is also found by its name in its own script, not just by the English one.
    QVERIFY(run({u"search"_s, u"日本語"_s}).out.contains("translate.ja"));
    // Leaves the tests that follow with default preferences.
    QFile::remove(config);
}

// Makes three runs and then reads them back. An empty result is recorded, a failed run is not.
void TestCommandLine::recordsAndListsHistory()
{
    QCOMPARE(run({u"transform"_s, u"case.kebab"_s}, "Hello World").out, QByteArray("hello-world"));
    QCOMPARE(run({u"transform"_s, u"case.snake"_s}, "__--").exitCode, 0);   // empty result
    QCOMPARE(run({u"transform"_s, u"dev.json_format"_s}, "{").exitCode, 1); // no row

    // Earlier tests have filled the same history, so only the two newest rows are asked for, and
    // the newest comes first. Had the failed JSON run been recorded, it would be rows[0] and the
    // check for case.snake would fail.
    const Result history = run({u"history"_s, u"--limit"_s, u"2"_s});
    QCOMPARE(history.exitCode, 0);
    const QList<QByteArray> rows = history.out.trimmed().split('\n');
    QCOMPARE(rows.size(), 2);
    // The last fields are the id and the lengths of input and result: four characters in, none
    // out.
    QVERIFY(rows[0].endsWith("\tcase.snake\t4\t0"));
    QVERIFY(rows[1].endsWith("\tcase.kebab\t11\t11"));
    QVERIFY(!history.out.contains("Hello")); // texts only when asked for

    const Result full = run({u"history"_s, u"--full"_s});
    QVERIFY(full.out.contains("\tcase.kebab\t11\t11\tHello World\thello-world\n"));
    QCOMPARE(run({u"history"_s, u"--limit"_s, u"zero"_s}).exitCode, 2);
}

void TestCommandLine::leavesLargeRunsOutOfTheHistory()
{
    // A run is recorded when its input and result each fit in 1 MiB.
    const QByteArray large((1 << 20) + 1, 'x');
    QCOMPARE(run({u"transform"_s, u"case.upper"_s}, large).exitCode, 0);
    QCOMPARE(run({u"transform"_s, u"format.reverse"_s}, large).exitCode, 0);
    // Exactly 1,048,576 bytes, which still counts as fitting.
    const QByteArray fits(1 << 20, 'y');
    QCOMPARE(run({u"transform"_s, u"case.upper"_s}, fits).exitCode, 0);
    // Small input, large result: not recorded either.
    QCOMPARE(run({u"transform"_s, u"encoding.url_encode"_s}, QByteArray(400000, ' ')).exitCode, 0);

    // Only the run that fits is new, so it is the first row although another run came after it.
    // The other two rows come from earlier tests and must not show the length 1,048,577 of the
    // runs left out.
    const QList<QByteArray> rows =
        run({u"history"_s, u"--limit"_s, u"3"_s}).out.trimmed().split('\n');
    QCOMPARE(rows.size(), 3);
    QVERIFY2(rows[0].endsWith("\tcase.upper\t1048576\t1048576"), rows[0].constData());
    QVERIFY(!rows[1].contains("\t1048577\t"));
    QVERIFY(!rows[2].contains("\t1048577\t"));
}

// The guiless main creates a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
