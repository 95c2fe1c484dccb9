// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/line_sorter.h"
#include "tests/support/builtin_transforms.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

// Pins the exact output of the line and white-space transforms, then tests the line sorter in
// depth. The table rows feed transforms, which applies one transform by id and compares the whole
// text. The two sort tests go further: one sorts many equal-ignoring-case lines through the
// transforms, the other calls sortedOrder directly and compares its index order with
// std::stable_sort. Their inputs are the same in each run, as the random keys come from a fixed
// seed.
class TestFormattingTransforms : public QObject {
    Q_OBJECT

private slots:
    void transforms_data();
    void transforms();
    void sortsALargeListStablyAndIgnoringCase();
    void radixOrderMatchesAComparisonSort();
};

void TestFormattingTransforms::transforms_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Both ends of each line are trimmed, and the carriage return before the line feed counts as
    // white space, so CRLF text comes out with LF.
    QTest::newRow("trim removes carriage returns of CRLF lines")
        << u"format.trim"_s << u"  a \r\n\tb\u00a0\r\n c\u3000"_s << u"a\nb\nc"_s;
    QTest::newRow("trim removes a byte-order mark and next-line characters")
        << u"format.trim"_s << u"\ufeffa\u0085"_s << u"a"_s;

    // Runs are runs of spaces and tabs within one line. The two spaces before the line feed and
    // the two tabs after it become one space each and are not merged.
    QTest::newRow("extra spaces collapse, leading and trailing runs too")
        << u"format.remove_extra_spaces"_s << u"  a \t b  \n\t\tc"_s << u" a b \n c"_s;
    QTest::newRow("extra spaces leave other white space alone")
        << u"format.remove_extra_spaces"_s << u"a\u00a0\u00a0b\v\vc"_s << u"a\u00a0\u00a0b\v\vc"_s;

    // A kept line keeps its carriage return, as after b. The final line feed goes because the
    // empty last line is itself a blank line.
    QTest::newRow("blank lines go, white-space-only ones too")
        << u"format.remove_blank_lines"_s << u"a\n\n \t\nb\r\n\r\nc\n"_s << u"a\nb\r\nc"_s;

    // CR LF is taken as one ending before a lone CR is: after c, the sequence LF, CR, CR LF gives
    // three line feeds, not four.
    QTest::newRow("line endings become LF")
        << u"format.normalize_line_endings"_s << u"a\r\nb\rc\n\r\r\nd"_s << u"a\nb\nc\n\n\nd"_s;

    QTest::newRow("tags go, entities stay")
        << u"format.strip_html"_s << u"<p class=\"x\">a &amp; <b>b</b></p>"_s << u"a &amp; b"_s;
    // Everything from < to > goes, and the spaces on both sides stay, which leaves two between a
    // and d.
    QTest::newRow("a stray less-than sign reaches the next greater-than sign")
        << u"format.strip_html"_s << u"a < b and c > d"_s << u"a  d"_s;
    QTest::newRow("tags span lines") << u"format.strip_html"_s << u"x<a\nhref=1>y"_s << u"xy"_s;
    QTest::newRow("an unclosed tag stays") << u"format.strip_html"_s << u"a <b c"_s << u"a <b c"_s;

    QTest::newRow("unwrap joins lines and collapses blank runs")
        << u"format.unwrap"_s << u"one\ntwo\n\n\nthree"_s << u"one two\n\nthree"_s;
    // Lines are trimmed before they are joined, so the line holding just blanks and a CR separates
    // paragraphs. A trailing line break adds nothing.
    QTest::newRow("unwrap handles CRLF and indented wrapped lines")
        << u"format.unwrap"_s << u"  a\r\n  b  \r\n \t \r\nc\r\n"_s << u"a b\n\nc"_s;
    QTest::newRow("unwrap of blank text is empty")
        << u"format.unwrap"_s << u"\n \n\n"_s << QString();

    QTest::newRow("line numbers count the empty last line")
        << u"format.add_line_numbers"_s << u"a\nb\n"_s << u"1. a\n2. b\n3. "_s;
    // The numbers are padded to the width of the largest one: ten lines need two digits, so 1 to 9
    // get a leading space.
    QTest::newRow("line numbers are right-aligned")
        << u"format.add_line_numbers"_s << u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10"_s
        << u" 1. 1\n 2. 2\n 3. 3\n 4. 4\n 5. 5\n 6. 6\n 7. 7\n 8. 8\n 9. 9\n10. 10"_s;
    QTest::newRow("the empty text is one numbered line")
        << u"format.add_line_numbers"_s << QString() << u"1. "_s;

    // Full stop, bracket, colon or plain white space may follow the number, and indentation before
    // it goes too. A number later in the line, as in "x 1", is kept.
    QTest::newRow("remove line numbers in their usual forms")
        << u"format.remove_line_numbers"_s << u"1. a\n  2) b\n3:c\n\t10 d\nx 1"_s
        << u"a\nb\nc\nd\nx 1"_s;
    QTest::newRow("a number that merely starts a line goes too")
        << u"format.remove_line_numbers"_s << u"2024 was a year"_s << u"was a year"_s;
    QTest::newRow("at most one number per line")
        << u"format.remove_line_numbers"_s << u"1. 2. x"_s << u"2. x"_s;
    // U+0661 is the Arabic-Indic digit one: a Unicode digit, but outside 0 to 9.
    QTest::newRow("non-ASCII digits are not line numbers")
        << u"format.remove_line_numbers"_s << u"\u0661. x"_s << u"\u0661. x"_s;

    QTest::newRow("sort ignores case")
        << u"format.sort_lines"_s << u"Banana\napple\nCherry"_s << u"apple\nBanana\nCherry"_s;
    // The final line feed makes an empty third line, which sorts before a and moves to the top.
    QTest::newRow("sort puts the empty last line first")
        << u"format.sort_lines"_s << u"b\na\n"_s << u"\na\nb"_s;
    // Both forms of é fold to U+00E9, which lies above z (U+007A), so they follow z and, being
    // equal, keep their input order.
    QTest::newRow("sort compares code units")
        << u"format.sort_lines"_s << u"é\nz\nÉ\na"_s << u"a\nz\né\nÉ"_s;
    QTest::newRow("sort lower-cases letters beyond ASCII, line by line")
        << u"format.sort_lines"_s << u"ÉCLAIR\nZoo\néclair\nÉclair Z\nzoo"_s
        << u"Zoo\nzoo\nÉCLAIR\néclair\nÉclair Z"_s;
    QTest::newRow("sort descending")
        << u"format.sort_lines_desc"_s << u"Banana\napple\nCherry"_s << u"Cherry\nBanana\napple"_s;

    // The third line repeats the first and the fifth repeats the second. The fourth differs from
    // them by its carriage return and stays.
    QTest::newRow("dedupe keeps the first and is exact")
        << u"format.dedupe_lines"_s << u"Apple\napple\nApple\napple\r\napple"_s
        << u"Apple\napple\napple\r"_s;

    // The emoji is two UTF-16 units. Reversing unit by unit would swap them and leave two invalid
    // halves.
    QTest::newRow("reverse keeps surrogate pairs") << u"format.reverse"_s << u"ab😀c"_s << u"c😀ba"_s;
    QTest::newRow("reverse turns CR LF into LF CR")
        << u"format.reverse"_s << u"a\r\nb"_s << u"b\n\ra"_s;
    // The literals are split before the a because a hex escape would otherwise take it as another
    // digit.
    QTest::newRow("reverse keeps lone surrogates as units") << u"format.reverse"_s
                                                            << QString(u"\xDC00"
                                                                       "a\xD800"_s)
                                                            << QString(u"\xD800"
                                                                       "a\xDC00"_s);
}

void TestFormattingTransforms::transforms()
{
    QFETCH(QString, id);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(applyTransform(id, input), expected);
}

void TestFormattingTransforms::sortsALargeListStablyAndIgnoringCase()
{
    // Equal-ignoring-case lines keep their input order, in both directions.
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines.append((i % 2 ? u"Key"_s : u"key"_s) + QString::number(i % 7));
    const QStringList ascending =
        applyTransform(u"format.sort_lines", lines.join(u'\n')).split(u'\n');
    // Checked first, since the order check below would also pass on a list that had lost lines.
    QCOMPARE(ascending.size(), lines.size());
    for (qsizetype i = 1; i < ascending.size(); ++i)
        QVERIFY(ascending[i - 1].toLower() <= ascending[i].toLower());
    QCOMPARE(ascending.first(2), (QStringList{u"key0"_s, u"Key0"_s}));
    const QStringList descending =
        applyTransform(u"format.sort_lines_desc", lines.join(u'\n')).split(u'\n');
    QCOMPARE(descending.first(2), (QStringList{u"key6"_s, u"Key6"_s}));
}

void TestFormattingTransforms::radixOrderMatchesAComparisonSort()
{
    // Keys with shared prefixes, NULs (which tie with the zero padding of short keys),
    // surrogates, bytes that differ only in their high or low half, and ASCII capitals
    // (read as small letters) beside the letters just outside A-Z.
    const QList<char16_t> alphabet{u'a', u'b', 0,    0x0100, 0x0161, 0xD83D, 0xDE00, 0xFF21,
                                   u' ', u'A', u'Z', u'@',   u'[',   u'z',   0x0141};
    // A fixed seed gives the same keys in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (const int count : {0, 1, 30, 5000, 120000}) {
        QList<QString> storage;
        for (int i = 0; i < count; ++i) {
            // About one key in three starts with these 22 units, so such keys differ only after a
            // long common part.
            QString key = random.bounded(3) == 0 ? u"prefix shared by many "_s : QString();
            // The bound is exclusive: 0 to 9 further units, so empty keys and duplicates occur.
            const int length = random.bounded(10);
            for (int k = 0; k < length; ++k)
                key.append(QChar(alphabet[random.bounded(int(alphabet.size()))]));
            storage.append(key);
        }
        // The views point into the strings of storage, which must therefore stay alive and
        // unchanged while keys is in use.
        const QList<QStringView> keys(storage.begin(), storage.end());
        for (const bool descending : {false, true}) {
            std::vector<qsizetype> expected(size_t(keys.size()));
            std::iota(expected.begin(), expected.end(), 0);
            // The reference folds just A to Z, by adding 32 (A is 65, a is 97). The characters @
            // and [, next to that range, and letters such as U+0141 stay as they are.
            const auto folded = [&keys](qsizetype i) {
                std::u16string key(keys[i].utf16(), size_t(keys[i].size()));
                for (char16_t& unit : key)
                    unit = unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
                return key;
            };
            // Descending swaps the operands and does not reverse the result, so equal keys keep
            // their input order both ways.
            std::stable_sort(expected.begin(), expected.end(), [&](qsizetype a, qsizetype b) {
                return descending ? folded(b) < folded(a) : folded(a) < folded(b);
            });
            const auto keyAt = [&keys](qsizetype i) {
                return keys[i];
            };
            // Indices are compared, not texts, so two equal keys in the wrong order also fail. The
            // keys go in unfolded: sortedOrder must ignore ASCII case itself.
            QVERIFY2(sortedOrder(keys.size(), keyAt, descending) == expected,
                     qPrintable(u"%1 keys, descending %2"_s.arg(count).arg(descending)));
        }
    }
}

QTEST_GUILESS_MAIN(TestFormattingTransforms)
#include "tst_formatting_transforms.moc"
