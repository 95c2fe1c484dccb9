// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/diff_tokens.h"
#include "app/services/transform_engine/text_diff.h"
#include "app/services/transform_engine/word_diff_format.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

// Checks the word diff from its tokens up to its printed form. diff_tokens::split cuts a text into
// tokens, TextDiff::compute finds the runs of equal, removed and added text and groups them into
// changes, and word_diff_format::plain prints them in the manner of git. Two properties recur:
// accepting every change gives the output and accepting none gives the input. The number of edits
// is compared with git itself, so initTestCase must find a git executable before the other tests
// run. Random texts use fixed seeds and are the same in each run.
class TestTextDiff : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tokens_data();
    void tokens();
    void diffs_data();
    void diffs();
    void runsRebuildBothTexts_data();
    void runsRebuildBothTexts();
    void acceptingEachChangeAlone();
    void editCountsMatchGit_data();
    void editCountsMatchGit();
    void boundedSearchStaysCloseOnRewrites();
    void noChanges_data();
    void noChanges();
    void mostlyRewritten_data();
    void mostlyRewritten();
    void colouredLikeGit();
    void computesOffTheCallingThread();

private:
    // Path of the git executable, set in initTestCase and read in editCountsMatchGit.
    QString m_git;
};

namespace {

// The token texts joined with '|'.
QString tokenTexts(const QString& text)
{
    const diff_tokens::Tokens tokens = diff_tokens::split(text);
    QStringList parts;
    // Start and end are offsets in UTF-16 units, the end exclusive, so their difference is the
    // length.
    for (qsizetype i = 0; i < tokens.size(); ++i)
        parts.append(text.sliced(tokens.start(i), tokens.end(i) - tokens.start(i)));
    return parts.join(u'|');
}

// A deterministic text of `words` words drawn from a small vocabulary, so that words
// repeat as they do in prose, with a line break every twelve words.
QStringList vocabularyWords(QRandomGenerator& random, int words, int vocabulary)
{
    // The generator is taken by reference and moves on, so two calls in a row give different
    // texts. The words run from w0 to w followed by vocabulary minus one.
    QStringList result;
    for (int i = 0; i < words; ++i)
        result.append(u"w"_s + QString::number(random.bounded(vocabulary)));
    return result;
}

// A separator follows each word, the last one included, so the text ends in a space or a line
// break. Index 11 is the twelfth word and gets the line feed. No words give an empty text.
QString joinWords(const QStringList& words)
{
    QString text;
    for (qsizetype i = 0; i < words.size(); ++i) {
        text += words[i];
        text += (i % 12 == 11) ? u'\n' : u' ';
    }
    return text;
}

// The value -1 stands for not counted, which no real count can equal.
struct GitCounts {
    qsizetype removed = -1;
    qsizetype added = -1;
};

} // namespace

// Qt Test runs this once before the other slots and skips them if it fails, so a machine without
// git fails the whole test and does not pass with less coverage.
void TestTextDiff::initTestCase()
{
    m_git = QStandardPaths::findExecutable(u"git"_s);
    QVERIFY2(!m_git.isEmpty(), "git is needed as the reference diff");
}

void TestTextDiff::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("words, punctuation and spaces") << u"Hello, world!"_s << u"Hello|,| |world|!"_s;
    QTest::newRow("a run of spaces and tabs is one token") << u"a \t  b"_s << u"a| \t  |b"_s;
    // CR LF must not split in two, while two line feeds in a row stay two tokens: an empty line
    // can then be added or removed by itself.
    QTest::newRow("CR LF is one line break, lone CR and LF are their own")
        << u"a\r\nb\rc\n\nd"_s << u"a|\r\n|b|\r|c|\n|\n|d"_s;
    // Both the straight apostrophe and U+2019 join letters. A full stop joins digits, as in 3.14,
    // but a comma does not, so 1,000 is three tokens.
    QTest::newRow("apostrophes inside words and decimal points inside numbers")
        << u"don't l\u2019eau 3.14 1,000 end."_s
        << u"don't| |l\u2019eau| |3.14| |1|,|000| |end|."_s;
    // The apostrophe or full stop needs a letter or digit on both sides to join. After dogs and
    // after 1 nothing follows, so it stands alone.
    QTest::newRow("quotes around a word are not part of it")
        << u"'quoted' dogs' 1."_s << u"'|quoted|'| |dogs|'| |1|."_s;
    QTest::newRow("identifiers keep underscores, paths split at slashes")
        << u"/usr/local_bin/x.txt"_s << u"/|usr|/|local_bin|/|x|.|txt"_s;
    QTest::newRow("combining marks stay with their letters")
        << u"cafe\u0301 n\u0303o"_s << u"cafe\u0301| |n\u0303o"_s;
    // Each mark belongs to the letter before it, and the word goes on after it: the accent on the
    // first letter must not end the token.
    QTest::newRow("an accent at the start of a word after an ASCII letter")
        << u"e\u0301te\u0301!"_s << u"e\u0301te\u0301|!"_s;
    // A flag is a pair of regional indicators, so four in a row are two flags. The digit of the
    // keycap must join the emoji and not become a number token.
    QTest::newRow("emoji: ZWJ family, skin tone, flags, keycap stay whole")
        << u"\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F44D\U0001F3FD"
           u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA1\uFE0F\u20E3"_s
        << u"\U0001F468\u200D\U0001F469\u200D\U0001F467|\U0001F44D\U0001F3FD|"
           u"\U0001F1EB\U0001F1F7|\U0001F1E9\U0001F1EA|1\uFE0F\u20E3"_s;
    // These scripts put no spaces between words, so a token per character keeps a small edit
    // small.
    QTest::newRow("Chinese and Japanese split per character")
        << u"漢字とカナ。"_s << u"漢|字|と|カ|ナ|。"_s;
    // A vowel mark stays with its consonant: six code points give four tokens.
    QTest::newRow("Thai splits per character, vowel marks kept") << u"สวัสดี"_s << u"ส|วั|ส|ดี"_s;
    // Letters and digits form one token together, and the change to another script ends it without
    // a space.
    QTest::newRow("Latin next to CJK splits at the script change")
        << u"Qt6を使う"_s << u"Qt6|を|使|う"_s;
    QTest::newRow("Korean and Cyrillic words are words") << u"안녕 мир"_s << u"안녕| |мир"_s;
    // There is nothing to attach the mark to, yet it must not be lost: the tokens have to cover
    // the whole text.
    QTest::newRow("a mark with no letter before it is a token of its own")
        << u"\u0301a"_s << u"\u0301|a"_s;
    // Different kinds of space next to each other still form one run.
    QTest::newRow("non-breaking and ideographic spaces are spaces")
        << u"a\u00A0\u3000b"_s << u"a|\u00A0\u3000|b"_s;
    QTest::newRow("empty text has no tokens") << QString() << QString();
}

void TestTextDiff::tokens()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(tokenTexts(text), expected);
}

void TestTextDiff::diffs_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expected"); // git's plain word-diff form
    // Counts changes, not brackets: a removal with its replacement is one change, and one change
    // may hold several such pairs.
    QTest::addColumn<int>("changes");

    // The space before or after the word could be the added one; the expected form takes the one
    // after it.
    QTest::newRow("a word inserted")
        << u"the fox"_s << u"the quick fox"_s << u"the {+quick +}fox"_s << 1;
    QTest::newRow("a word deleted")
        << u"the quick fox"_s << u"the fox"_s << u"the [-quick -]fox"_s << 1;
    QTest::newRow("a word replaced")
        << u"the quick fox"_s << u"the slow fox"_s << u"the [-quick-]{+slow+} fox"_s << 1;
    // A lone space between two replaced words is equal text, shown outside the brackets, but does
    // not split the change.
    QTest::newRow("neighbouring words replaced make one change")
        << u"the quick brown fox"_s << u"the slow red fox"_s
        << u"the [-quick-]{+slow+} [-brown-]{+red+} fox"_s << 1;
    // Here whole words lie between the edits, so each can be accepted by itself.
    QTest::newRow("words apart make separate changes")
        << u"one two three four five"_s << u"one 2 three four 5"_s
        << u"one [-two-]{+2+} three four [-five-]{+5+}"_s << 2;
    QTest::newRow("a number in a sentence")
        << u"It costs 3.50 euros."_s << u"It costs 3.75 euros."_s
        << u"It costs [-3.50-]{+3.75+} euros."_s << 1;
    // A diff has no moves. Keeping the two longer words and their space is cheapest, so alpha is
    // removed at the front and added at the end.
    QTest::newRow("a moved word is removed in one place and added in another")
        << u"alpha beta gamma"_s << u"beta gamma alpha"_s << u"[-alpha -]beta gamma{+ alpha+}"_s
        << 2;
    // Either copy could be the removed one; the result is fixed to the first.
    QTest::newRow("repeated words: the extra one is the change")
        << u"the the cat"_s << u"the cat"_s << u"[-the -]the cat"_s << 1;
    QTest::newRow("repeated words: one of many replaced")
        << u"a a a a a"_s << u"a a b a a"_s << u"a a [-a-]{+b+} a a"_s << 1;
    // The CR LF tokens are equal on both sides and stay outside the brackets.
    QTest::newRow("CRLF lines: a word changed, line breaks kept")
        << u"one\r\ntwo\r\nthree\r\n"_s << u"one\r\n2\r\nthree\r\n"_s
        << u"one\r\n[-two-]{+2+}\r\nthree\r\n"_s << 1;
    // CR LF and LF are different tokens, so the line break itself is replaced although both texts
    // look alike.
    QTest::newRow("CRLF turned into LF is a change per line")
        << u"a\r\nb"_s << u"a\nb"_s << u"a[-\r\n-]{+\n+}b"_s << 1;
    // The added text is two and a line break, but the break is printed after the closing mark so
    // that a bracket does not run over the line end.
    QTest::newRow("a line inserted ends with its own line break")
        << u"one\nthree\n"_s << u"one\ntwo\nthree\n"_s << u"one\n{+two+}\nthree\n"_s << 1;
    QTest::newRow("a line removed")
        << u"one\ntwo\nthree"_s << u"one\nthree"_s << u"one\n[-two-]\nthree"_s << 1;
    // A break that is itself replaced is put inside the marks, since it would otherwise be
    // invisible.
    QTest::newRow("two lines joined shows the removed line break")
        << u"one\ntwo"_s << u"one two"_s << u"one[-\n-]{+ +}two"_s << 1;
    // Unlike the space between quick and brown above, an equal line break does separate two
    // changes.
    QTest::newRow("edits on two lines are two changes")
        << u"a b\nc d"_s << u"a X\nY d"_s << u"a [-b-]{+X+}\n[-c-]{+Y+} d"_s << 2;
    // The removed text is "b", a line break and "c ". The marks close and reopen at the break, yet
    // it remains one change.
    QTest::newRow("a removed run over two lines is marked line by line")
        << u"a b\nc d"_s << u"a d"_s << u"a [-b-]\n[-c -]d"_s << 1;
    // A run of spaces is one token and is replaced as a whole: two spaces become one by removing
    // the run and adding a shorter one.
    QTest::newRow("extra spaces removed")
        << u"a  b   c"_s << u"a b c"_s << u"a[-  -]{+ +}b[-   -]{+ +}c"_s << 2;
    // The two skin tones share their first surrogate, so a diff by UTF-16 units would cut through
    // the pair.
    QTest::newRow("emoji replaced whole, never half a surrogate pair")
        << u"ok \U0001F44D\U0001F3FD done"_s << u"ok \U0001F44D\U0001F3FF done"_s
        << u"ok [-\U0001F44D\U0001F3FD-]{+\U0001F44D\U0001F3FF+} done"_s << 1;
    QTest::newRow("a ZWJ family member changed replaces the whole emoji")
        << u"\U0001F468\u200D\U0001F469\u200D\U0001F467!"_s
        << u"\U0001F468\u200D\U0001F469\u200D\U0001F466!"_s
        << u"[-\U0001F468\u200D\U0001F469\u200D\U0001F467-]{+\U0001F468\u200D\U0001F469"
           u"\u200D\U0001F466+}!"_s
        << 1;
    // The accented word is a different token, so the word is replaced and no mark is added on its
    // own.
    QTest::newRow("an accent added replaces the word, never a bare mark")
        << u"the cafe opens"_s << u"the cafe\u0301 opens"_s << u"the [-cafe-]{+cafe\u0301+} opens"_s
        << 1;
    QTest::newRow("Chinese: one character replaced")
        << u"我喜欢猫。"_s << u"我喜欢狗。"_s << u"我喜欢[-猫-]{+狗+}。"_s << 1;
    QTest::newRow("Japanese: characters inserted")
        << u"東京に行く"_s << u"東京と大阪に行く"_s << u"東京{+と大阪+}に行く"_s << 1;
    QTest::newRow("empty input: everything added")
        << QString() << u"new text"_s << u"{+new text+}"_s << 1;
    QTest::newRow("empty output: everything removed")
        << u"old text"_s << QString() << u"[-old text-]"_s << 1;
    // Two empty texts give no changes at all, not one empty change.
    QTest::newRow("both empty") << QString() << QString() << QString() << 0;
    QTest::newRow("identical texts")
        << u"same text\n"_s << u"same text\n"_s << u"same text\n"_s << 0;
}

void TestTextDiff::diffs()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    QFETCH(int, changes);
    const TextDiff diff = TextDiff::compute(input, output);
    // The second argument turns the colour codes off; colouredLikeGit tests them on.
    QCOMPARE(word_diff_format::plain(diff, false), expected);
    QCOMPARE(diff.changes().size(), changes);
    QCOMPARE(diff.hasChanges(), changes > 0);
    // One flag per change, in the order of changes.
    QCOMPARE(diff.withAccepted(QList<bool>(diff.changes().size(), true)), output);
    // Missing flags count as not accepted, so an empty list gives back the input.
    QCOMPARE(diff.withAccepted({}), input);
}

void TestTextDiff::runsRebuildBothTexts_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");

    QRandomGenerator random(23);
    const QStringList base = vocabularyWords(random, 400, 60);
    QStringList edited = base;
    // A position may be drawn twice, so up to 40 words are replaced. The new words cannot occur in
    // the vocabulary, whose words start with w.
    for (int i = 0; i < 40; ++i)
        edited[random.bounded(int(edited.size()))] = u"new"_s + QString::number(i);
    edited.insert(100, u"inserted"_s);
    // The index counts after the insertion at 100, so this removes what stood at 299, and the text
    // keeps its 400 words.
    edited.removeAt(300);
    QTest::newRow("prose with scattered edits") << joinWords(base) << joinWords(edited);
    // Both texts draw on the same 60 words, so many chance matches compete and the runs are short
    // and numerous.
    QTest::newRow("a full rewrite from the same vocabulary")
        << joinWords(base) << joinWords(vocabularyWords(random, 380, 60));
    // The same accented letter is written as e with a mark on one side and as one code point on
    // the other, so the words count as different.
    QTest::newRow("mixed scripts, emoji and CRLF")
        << u"Grüße 👋🏼 from 東京!\r\nLine two, cafe\u0301.\r\n"_s
        << u"Grüße 👋🏿 aus 東京と大阪!\nLine 2, café.\r\n"_s;
}

// Equal and removed runs give the input, equal and added runs the output; changes hold
// every edit, in order, with equal text between them.
void TestTextDiff::runsRebuildBothTexts()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    const TextDiff diff = TextDiff::compute(input, output);
    QString fromInput;
    QString fromOutput;
    // Where the previous run ended in each text. As each run must start there, gaps and overlaps
    // are ruled out.
    qsizetype inputAt = 0;
    qsizetype outputAt = 0;
    for (const TextDiff::Run& run : diff.runs()) {
        QCOMPARE(run.inputStart, inputAt);
        QCOMPARE(run.outputStart, outputAt);
        if (run.kind != TextDiff::RunKind::added)
            fromInput += diff.text(run);
        // Equal text is cut from the output by the run's own offsets, so wrong output offsets show
        // up even though both texts have the same words there.
        if (run.kind != TextDiff::RunKind::removed)
            fromOutput += run.kind == TextDiff::RunKind::equal
                              ? output.sliced(run.outputStart, run.outputEnd - run.outputStart)
                              : diff.text(run).toString();
        if (run.kind == TextDiff::RunKind::equal)
            QCOMPARE(diff.text(run),
                     QStringView(output).sliced(run.outputStart, run.outputEnd - run.outputStart));
        inputAt = run.inputEnd;
        outputAt = run.outputEnd;
    }
    // Together with the check of the starts, this proves that the runs cover both texts to the
    // end.
    QCOMPARE(fromInput, input);
    QCOMPARE(fromOutput, output);
    for (const TextDiff::Change& change : diff.changes()) {
        QVERIFY(change.runCount > 0);
        const TextDiff::Run& first = diff.runs()[change.firstRun];
        // The last run is included: a change of three runs from run 4 ends at run 6, hence the
        // minus one.
        const TextDiff::Run& last = diff.runs()[change.firstRun + change.runCount - 1];
        // A change begins and ends with an edit; equal text may appear just inside it.
        QVERIFY(first.kind != TextDiff::RunKind::equal);
        QVERIFY(last.kind != TextDiff::RunKind::equal);
        // The ranges of a change must match its outer runs, so that it can be replaced in the text
        // as one piece.
        QCOMPARE(change.inputStart, first.inputStart);
        QCOMPARE(change.inputEnd, last.inputEnd);
        QCOMPARE(change.outputStart, first.outputStart);
        QCOMPARE(change.outputEnd, last.outputEnd);
    }
    QCOMPARE(diff.withAccepted(QList<bool>(diff.changes().size(), true)), output);
    // Explicit refusals must do the same as the empty list tested in diffs.
    QCOMPARE(diff.withAccepted(QList<bool>(diff.changes().size(), false)), input);
}

// Shows that changes are independent: accepting one must not shift or alter the text of the
// others.
void TestTextDiff::acceptingEachChangeAlone()
{
    const QString input = u"The quick brown fox jumps over the lazy dog.\nIt was 3 pm."_s;
    const QString output = u"The slow red fox leaps over the lazy dog!\nIt was 4 pm."_s;
    const TextDiff diff = TextDiff::compute(input, output);
    const QStringList expected{
        u"The slow red fox jumps over the lazy dog.\nIt was 3 pm."_s,
        u"The quick brown fox leaps over the lazy dog.\nIt was 3 pm."_s,
        u"The quick brown fox jumps over the lazy dog!\nIt was 3 pm."_s,
        u"The quick brown fox jumps over the lazy dog.\nIt was 4 pm."_s,
    };
    // Must come before the loop, which uses the index of an expected text as the index of a
    // change.
    QCOMPARE(diff.changes().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QList<bool> accepted(expected.size(), false);
        // A single flag is set. For i = 1 just jumps becomes leaps.
        accepted[i] = true;
        QCOMPARE(diff.withAccepted(accepted), expected[i]);
    }
    // The text of a change includes the equal space between its two words, so the pair reads as it
    // stands in the text.
    QCOMPARE(diff.removedText(diff.changes()[0]), u"quick brown");
    QCOMPARE(diff.addedText(diff.changes()[0]), u"slow red");
    // Every change but the second: the first, third and fourth applied together.
    QCOMPARE(diff.withAccepted({true, false, true, true}),
             u"The slow red fox jumps over the lazy dog!\nIt was 4 pm."_s);
}

void TestTextDiff::editCountsMatchGit_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");

    QTest::newRow("replacement and insertion")
        << u"the quick brown fox"_s << u"the slow brown cat fox"_s;
    QTest::newRow("moves") << u"a b c d e f"_s << u"d e f a b c"_s;
    QTest::newRow("repeated words") << u"x x y x x y x"_s << u"y x x x y y x x"_s;
    QTest::newRow("CRLF and emoji")
        << u"a\r\n\U0001F44D b\r\nc"_s << u"a\n\U0001F44D\U0001F3FD b\nc"_s;
    QTest::newRow("CJK") << u"我喜欢猫和狗。"_s << u"我不喜欢狗和猫。"_s;
    QTest::newRow("empty input") << QString() << u"a b"_s;
    QRandomGenerator random(7);
    // Few distinct tokens make many equally short scripts: the hard case for the search.
    for (int row = 0; row < 24; ++row) {
        // Two to five different words, by row number.
        const int vocabulary = 2 + row % 4;
        // The length is 0 to 39 words, so a side may be empty. The arguments share one generator,
        // so adding or moving a random row changes the rows after it.
        QTest::addRow("random %d", row)
            << joinWords(vocabularyWords(random, random.bounded(40), vocabulary))
            << joinWords(vocabularyWords(random, random.bounded(40), vocabulary));
    }
    QStringList base = vocabularyWords(random, 3000, 200);
    QStringList edited = base;
    // 150 of 3000 is 5 percent at most: a position may be drawn twice, or a word replaced by
    // itself.
    for (int i = 0; i < 150; ++i)
        edited[random.bounded(int(edited.size()))] = vocabularyWords(random, 1, 200).first();
    QTest::newRow("3000 words, 5 % changed") << joinWords(base) << joinWords(edited);
}

// The number of tokens removed and added is fixed by the longest common subsequence, so
// it must equal git's with --minimal on the same tokens, one per line.
void TestTextDiff::editCountsMatchGit()
{
    QFETCH(QString, input);
    QFETCH(QString, output);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Writes the tokens of one text to a file and returns false if it cannot be opened or written
    // in full. The file is closed when the lambda returns, so git sees the complete content.
    const auto write = [&](const QString& name, const QString& text) {
        // The same split that the diff uses, so git compares equal units and a different count can
        // come from the search alone.
        const diff_tokens::Tokens tokens = diff_tokens::split(text);
        QByteArray lines;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            // Percent-encoded, so a token of spaces or a line break is one line of its own.
            lines += text.sliced(tokens.start(i), tokens.end(i) - tokens.start(i))
                         .toUtf8()
                         .toPercentEncoding();
            lines += '\n';
        }
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(lines) == lines.size();
    };
    QVERIFY(write(u"a"_s, input));
    QVERIFY(write(u"b"_s, output));

    QProcess git;
    git.setWorkingDirectory(dir.path());
    // The files lie in no repository, hence --no-index. No context lines are asked for, and the
    // porcelain form marks removed and added words at the start of a line, one token each here.
    git.start(m_git, {u"diff"_s, u"--no-index"_s, u"--no-color"_s, u"--minimal"_s, u"-U0"_s,
                      u"--word-diff=porcelain"_s, u"a"_s, u"b"_s});
    QVERIFY(git.waitForFinished(60000));
    // With --no-index, git exits with 0 for equal files and 1 for different ones; higher codes are
    // errors.
    QVERIFY2(git.exitCode() <= 1, git.readAllStandardError().constData());
    GitCounts reference{0, 0};
    // The file header has lines that start with --- and +++ and would be counted as edits.
    // Counting therefore starts at the first @@ line. Equal files print nothing and leave both
    // counts at 0.
    bool inHunk = false;
    for (const QByteArray& line : git.readAllStandardOutput().split('\n')) {
        if (line.startsWith("@@"))
            inHunk = true;
        else if (inHunk && line.startsWith('-'))
            ++reference.removed;
        else if (inHunk && line.startsWith('+'))
            ++reference.added;
    }

    // Both must reach the shortest script on these inputs; the bounded one may miss it on larger
    // rewrites, tested next.
    for (const TextDiff::Precision precision :
         {TextDiff::Precision::minimal, TextDiff::Precision::bounded}) {
        const TextDiff diff = TextDiff::compute(input, output, precision);
        // Removed and added are compared apart, so an error in one cannot be offset by the other.
        QCOMPARE(diff.removedTokens(), reference.removed);
        QCOMPARE(diff.addedTokens(), reference.added);
    }
}

// On a full rewrite the bounded search gives up the shortest script past its cost limit:
// the script it finds stays valid and within a few percent of the shortest.
void TestTextDiff::boundedSearchStaysCloseOnRewrites()
{
    QRandomGenerator random(5);
    const QString input = joinWords(vocabularyWords(random, 5000, 300));
    const QString output = joinWords(vocabularyWords(random, 5000, 300));
    const TextDiff minimal = TextDiff::compute(input, output, TextDiff::Precision::minimal);
    const TextDiff bounded = TextDiff::compute(input, output, TextDiff::Precision::bounded);
    // A longer script must still turn the input exactly into the output.
    QCOMPARE(bounded.withAccepted(QList<bool>(bounded.changes().size(), true)), output);
    QCOMPARE(bounded.withAccepted({}), input);
    // Removed plus added tokens is the length of the script, the measure that the minimal search
    // makes smallest.
    const qsizetype shortest = minimal.removedTokens() + minimal.addedTokens();
    const qsizetype found = bounded.removedTokens() + bounded.addedTokens();
    // If this fails, the minimal result was not the shortest, and the comparison below would mean
    // nothing.
    QVERIFY(found >= shortest);
    // Allows 10 percent more, in whole numbers: with 8000 edits as the shortest, up to 8800 pass.
    QVERIFY2(found * 100 <= shortest * 110,
             qPrintable(u"%1 edits against %2"_s.arg(found).arg(shortest)));
    QVERIFY(bounded.mostlyRewritten());
}

void TestTextDiff::noChanges_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("unchanged");

    QTest::newRow("identical") << u"text"_s << u"text"_s << true;
    QTest::newRow("both empty") << QString() << QString() << true;
    // One final line break, LF or CR LF, may be added, dropped or exchanged without counting as a
    // change.
    QTest::newRow("the result adds a final line feed") << u"text"_s << u"text\n"_s << true;
    QTest::newRow("the result drops a final CR LF") << u"a\r\nb\r\n"_s << u"a\r\nb"_s << true;
    QTest::newRow("LF against CR LF at the end") << u"text\n"_s << u"text\r\n"_s << true;
    // Just one final break is forgiven, so a second one makes a difference.
    QTest::newRow("two final line feeds against none") << u"text"_s << u"text\n\n"_s << false;
    QTest::newRow("a leading line feed") << u"text"_s << u"\ntext"_s << false;
    QTest::newRow("a final space") << u"text"_s << u"text "_s << false;
    // The kind of line break matters inside the text, though not at its end.
    QTest::newRow("a line break inside") << u"a\nb"_s << u"a\r\nb"_s << false;
    QTest::newRow("only a line feed against nothing") << QString() << u"\n"_s << true;
}

void TestTextDiff::noChanges()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(bool, unchanged);
    QCOMPARE(isUnchanged(input, output), unchanged);
    // The answer must not depend on which text is the input.
    QCOMPARE(isUnchanged(output, input), unchanged);
}

void TestTextDiff::mostlyRewritten_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("mostly");

    QTest::newRow("one word of five") << u"a b c d e"_s << u"a b x d e"_s << false;
    // The limit is more than two thirds, so 2 of 3 stays below it, while 3 of 4 in the next row
    // passes.
    QTest::newRow("two of three words: exactly two thirds is not more")
        << u"a b c"_s << u"x y c"_s << false;
    QTest::newRow("three of four words") << u"a b c d"_s << u"x y z d"_s << true;
    QTest::newRow("every word") << u"one two"_s << u"three four five"_s << true;
    // All three marks differ, but the words a, b and c are the same.
    QTest::newRow("punctuation alone does not count") << u"a, b; c."_s << u"a! b? c:"_s << false;
    QTest::newRow("CJK characters count as words") << u"我喜欢猫"_s << u"他讨厌狗"_s << true;
    // An empty input has no words to keep, so new words count as a rewrite; two empty texts do
    // not.
    QTest::newRow("from nothing") << QString() << u"new words"_s << true;
    QTest::newRow("nothing at all") << QString() << QString() << false;
}

void TestTextDiff::mostlyRewritten()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(bool, mostly);
    QCOMPARE(TextDiff::compute(input, output).mostlyRewritten(), mostly);
}

void TestTextDiff::colouredLikeGit()
{
    const TextDiff diff = TextDiff::compute(u"the quick fox\nran"_s, u"the slow fox\n"_s);
    // Each marked piece has its own colour code and reset: 31 is red for removed, 32 green for
    // added. The line break is equal text and stays uncoloured.
    QCOMPARE(word_diff_format::plain(diff, true),
             u"the \x1b[31m[-quick-]\x1b[m\x1b[32m{+slow+}\x1b[m fox\n\x1b[31m[-ran-]\x1b[m"_s);
}

void TestTextDiff::computesOffTheCallingThread()
{
    const QString input = u"one two three"_s;
    const QString output = u"one 2 three"_s;
    // The strings are captured by value, so the worker does not depend on the caller's variables.
    QFuture<TextDiff> future =
        QtConcurrent::run([input, output] { return TextDiff::compute(input, output); });
    // Blocks until the worker is done, so no event loop is needed.
    const TextDiff diff = future.result();
    // The diff carries both texts with it and can be used on this thread after the worker's copies
    // are gone.
    QCOMPARE(diff.input(), input);
    QCOMPARE(diff.output(), output);
    QCOMPARE(word_diff_format::plain(diff, false), u"one [-two-]{+2+} three"_s);
}

QTEST_GUILESS_MAIN(TestTextDiff)
#include "tst_text_diff.moc"
