// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/word_splitter.h"
#include "tests/support/builtin_transforms.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks the word splitter and the case transforms against tables of input and expected output.
// Each _data() function fills a table, and Qt Test then runs the function of the same name once
// per row, which fetches the columns by name and makes one comparison. The first pair calls
// splitIntoWords() directly; the second picks a transform by its id and runs it through
// applyTransform(). Comparisons are exact, so white space, letter case and the order of words all
// count.
class TestCaseTransforms : public QObject {
    Q_OBJECT

private slots:
    void splitsWords_data();
    void splitsWords();
    void transforms_data();
    void transforms();
};

void TestCaseTransforms::splitsWords_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("words");
    // Shared by the first five rows: different spellings of one name must give the same three
    // lower-case words.
    const QStringList getUserProfile{u"get"_s, u"user"_s, u"profile"_s};
    QTest::newRow("camel case splits at each capital") << u"getUserProfile"_s << getUserProfile;
    QTest::newRow("underscores separate") << u"get_user_profile"_s << getUserProfile;
    QTest::newRow("hyphens separate") << u"get-user-profile"_s << getUserProfile;
    QTest::newRow("spaces separate and words are lower-cased")
        << u"Get User Profile"_s << getUserProfile;
    QTest::newRow("constant case") << u"GET_USER_PROFILE"_s << getUserProfile;
    // In the run IOE the E is followed by a small letter, so it opens "error" and leaves "io"
    // behind.
    QTest::newRow("last capital of a run starts the next word")
        << u"IOErrorCode"_s << QStringList{u"io"_s, u"error"_s, u"code"_s};
    // The 2 does not open a word, but the capital after it does.
    QTest::newRow("digits stay with the word before them")
        << u"Api2Go"_s << QStringList{u"api2"_s, u"go"_s};
    QTest::newRow("capital after a digit starts a word")
        << u"page2Title"_s << QStringList{u"page2"_s, u"title"_s};
    QTest::newRow("capitals at the end stay one word")
        << u"parseHTML"_s << QStringList{u"parse"_s, u"html"_s};
    // Leading, doubled and trailing separators would each leave an empty string in a plain split.
    QTest::newRow("points and mixed separators, no empty words")
        << u"..a.-_b  c__"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // The result is an empty list, not a list holding one empty string.
    QTest::newRow("only separators give no words") << u"__--"_s << QStringList{};
    // U+3000 is the ideographic space and U+00A0 the no-break space.
    QTest::newRow("unicode white space separates")
        << u"a\u3000b\u00a0c"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // The run rule holds beyond ASCII: in ÀP the P is followed by a small letter, so À becomes a
    // word by itself.
    QTest::newRow("non-ASCII capitals split")
        << u"ÉtéÀParis"_s << QStringList{u"été"_s, u"à"_s, u"paris"_s};
}

void TestCaseTransforms::splitsWords()
{
    QFETCH(QString, input);
    QFETCH(QStringList, words);
    QCOMPARE(splitIntoWords(input), words);
}

void TestCaseTransforms::transforms_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // The text grows from 11 to 14 characters, as ß, ŉ and the ﬁ ligature each become two. Mapping
    // one character to one character can't do this.
    QTest::newRow("upper uses full mappings")
        << u"case.upper"_s << u"straße ŉ ﬁx"_s << u"STRASSE ʼN FIX"_s;
    // The dotted capital becomes i plus the combining dot U+0307, so 8 characters become 9.
    QTest::newRow("lower of a dotted capital I grows")
        << u"case.lower"_s << u"İSTANBUL"_s << u"i̇stanbul"_s;
    // Escapes keep the two sigmas apart: U+03C2 is the final form, U+03C3 the medial one. In ΣΑΣ.
    // only the last sigma is final, with the point after it not counting as a letter.
    QTest::newRow("lower writes a final sigma at a word end")
        << u"case.lower"_s << u"ΟΔΟΣ ΣΑΣ."_s << u"\u03bf\u03b4\u03bf\u03c2 \u03c3\u03b1\u03c2."_s;
    QTest::newRow("lower keeps a lone sigma medial") << u"case.lower"_s << u"Σ"_s << u"σ"_s;
    // The literals are split after \xD800 because a following B would be read as another hex
    // digit.
    QTest::newRow("lower leaves lone surrogates") << u"case.lower"_s
                                                  << QString(u"A\xD800"
                                                             "B"_s)
                                                  << QString(u"a\xD800"
                                                             "b"_s);

    // Lowering first applies to text wholly in capitals; the row with iPhone and NASA has small
    // letters, so its capitals stay.
    QTest::newRow("title case of all caps lowers first")
        << u"case.title"_s << u"THE LORD OF THE RINGS"_s << u"The Lord of the Rings"_s;
    QTest::newRow("title case capitalises a small first word")
        << u"case.title"_s << u"of mice"_s << u"Of Mice"_s;
    QTest::newRow("title case capitalises a small last word")
        << u"case.title"_s << u"worth fighting for"_s << u"Worth Fighting For"_s;
    QTest::newRow("title case keeps inner capitals and white space")
        << u"case.title"_s << u"the iPhone  and\tNASA"_s << u"The IPhone  and\tNASA"_s;
    // The small word is recognised without its punctuation, so "(OF" becomes "(of" although the
    // text as a whole is not in capitals.
    QTest::newRow("small words with punctuation are lower-cased whole")
        << u"case.title"_s << u"war (OF the, worlds)"_s << u"War (of the, Worlds)"_s;
    // The emoji has no case and must not stop the text from counting as all capitals.
    QTest::newRow("title case of all caps beyond ASCII")
        << u"case.title"_s << u"ÉTÉ À PARIS 😀"_s << u"Été À Paris 😀"_s;
    QTest::newRow("title case of only white space is unchanged")
        << u"case.title"_s << u" \n "_s << u" \n "_s;

    // The y after "?" stays small as no white space comes between, and ARE is lowered as it starts
    // no sentence.
    QTest::newRow("sentence case needs white space after the mark")
        << u"case.sentence"_s << u"hello. how ARE you?yes"_s << u"Hello. How are you?yes"_s;
    // A line break alone starts no sentence, so "three" stays small.
    QTest::newRow("a line break counts as white space after a mark")
        << u"case.sentence"_s << u"one!\ntwo\nthree"_s << u"One!\nTwo\nthree"_s;
    QTest::newRow("leading white space keeps its place before the capital")
        << u"case.sentence"_s << u"  hello. world"_s << u"  Hello. World"_s;
    QTest::newRow("a selection starting with a line break is capitalised after it")
        << u"case.sentence"_s << u"\r\n\tSOME text"_s << u"\r\n\tSome text"_s;
    QTest::newRow("white space alone stays as it is")
        << u"case.sentence"_s << u" \n\u00a0 "_s << u" \n\u00a0 "_s;
    // Both letters are capitals, "SSig" and not "Ssig".
    QTest::newRow("a sharp s after a sentence upper-cases to two letters")
        << u"case.sentence"_s << u"a. ßig"_s << u"A. SSig"_s;

    QTest::newRow("camel") << u"case.camel"_s << u"Get User Profile"_s << u"getUserProfile"_s;
    QTest::newRow("camel of constant case")
        << u"case.camel"_s << u"GET_USER_PROFILE"_s << u"getUserProfile"_s;
    // With no words to join, camel and pascal give the input back, while snake, kebab and slugify
    // give an empty string.
    QTest::newRow("camel without words is unchanged") << u"case.camel"_s << u"__--"_s << u"__--"_s;
    QTest::newRow("pascal") << u"case.pascal"_s << u"get-user profile"_s << u"GetUserProfile"_s;
    QTest::newRow("pascal without words is unchanged") << u"case.pascal"_s << u" . "_s << u" . "_s;
    QTest::newRow("snake") << u"case.snake"_s << u"getUserProfile"_s << u"get_user_profile"_s;
    QTest::newRow("snake without words is empty") << u"case.snake"_s << u"__--"_s << QString();
    QTest::newRow("kebab") << u"case.kebab"_s << u"IOErrorCode"_s << u"io-error-code"_s;
    QTest::newRow("kebab without words is empty") << u"case.kebab"_s << u"-"_s << QString();
    QTest::newRow("constant") << u"case.constant"_s << u"parseHTML v2"_s << u"PARSE_HTML_V2"_s;
    QTest::newRow("constant upper-cases fully")
        << u"case.constant"_s << u"straße"_s << u"STRASSE"_s;

    // The comma and the space after it make one hyphen, and the final "!" leaves none at the end.
    QTest::newRow("slugify folds diacritics")
        << u"case.slugify"_s << u"Crème Brûlée, à la carte!"_s << u"creme-brulee-a-la-carte"_s;
    // Apostrophes, straight or curly, vanish without separating, so the result is "dont" and not
    // "don-t".
    QTest::newRow("slugify drops apostrophes")
        << u"case.slugify"_s << u"Don't ‘stop’ me"_s << u"dont-stop-me"_s;
    QTest::newRow("slugify multi-letter folds")
        << u"case.slugify"_s << u"Þór Œuvre Straße"_s << u"thor-oeuvre-strasse"_s;
    QTest::newRow("slugify of only non-Latin letters is empty")
        << u"case.slugify"_s << u"Ελληνικά Русский 中文"_s << QString();
    // Here the accent is a character of its own, U+0301, and acts as a separator. Next to the
    // space it merges into one hyphen; inside a word, as in the next row, it cuts "re" from
    // "sume".
    QTest::newRow("slugify does not fold a combining accent")
        << u"case.slugify"_s << u"cafe\u0301 noir"_s << u"cafe-noir"_s;
    QTest::newRow("a combining accent inside a word splits it")
        << u"case.slugify"_s << u"re\u0301sume\u0301"_s << u"re-sume"_s;
}

void TestCaseTransforms::transforms()
{
    QFETCH(QString, id);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(applyTransform(id, input), expected);
}

QTEST_GUILESS_MAIN(TestCaseTransforms)
#include "tst_case_transforms.moc"
