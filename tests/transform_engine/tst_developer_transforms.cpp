// SPDX-License-Identifier: MIT
#include "tests/support/builtin_transforms.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Runs the built-in developer transforms by id through applyTransform and compares the whole
// output text. They cover JSON formatting and minifying, counting, URL and email extraction, CSV
// conversion both ways and filler paragraphs. Bad input is expected to come back as a bracketed
// error text in place of a result, so failures are compared like any other output. Most cases are
// rows of one table; separate tests cover the format and minify pair, extreme nesting and the
// choice of paragraphs.
class TestDeveloperTransforms : public QObject {
    Q_OBJECT

private slots:
    void transforms_data();
    void transforms();
    void jsonMinifyUndoesFormat();
    void deepNestingNeitherCrashesNorExplodes_data();
    void deepNestingNeitherCrashesNorExplodes();
    void loremIpsumParagraphs_data();
    void loremIpsumParagraphs();
};

namespace {

// Shared by format, minify and JSON to CSV, which must all report unreadable JSON with the same
// words.
const QString kInvalidJson = u"[Error: invalid JSON input]"_s;

} // namespace

void TestDeveloperTransforms::transforms_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Members stay in input order: "b" comes before "a" in the result, so a sorted map cannot hold
    // them.
    QTest::newRow("format indents by two spaces per level")
        << u"dev.json_format"_s << u"{\"b\":1,\"a\":[true,null]}"_s
        << u"{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null\n  ]\n}"_s;
    QTest::newRow("format of a scalar") << u"dev.json_format"_s << u" 42 "_s << u"42"_s;
    QTest::newRow("format of empty containers") << u"dev.json_format"_s << u"{\"a\":{},\"b\":[ ]}"_s
                                                << u"{\n  \"a\": {},\n  \"b\": []\n}"_s;
    QTest::newRow("single-quoted names are not JSON")
        << u"dev.json_format"_s << u"{'a':1}"_s << kInvalidJson;
    QTest::newRow("trailing commas are not JSON")
        << u"dev.json_minify"_s << u"[1,2,]"_s << kInvalidJson;
    QTest::newRow("a second value is not JSON") << u"dev.json_minify"_s << u"1 2"_s << kInvalidJson;
    QTest::newRow("empty text is not JSON") << u"dev.json_minify"_s << u"  "_s << kInvalidJson;
    // The C++ escape puts a real tab inside the JSON string. JSON demands that it be written as an
    // escape, so the parser must refuse it.
    QTest::newRow("raw control characters in strings are not JSON")
        << u"dev.json_minify"_s << u"[\"a\tb\"]"_s << kInvalidJson;
    // The value 3 replaces 1 where "a" first stood, so the result starts with "a" and not with
    // "b".
    QTest::newRow("a later duplicate wins in the first position")
        << u"dev.json_minify"_s << u"{\"a\":1,\"b\":2,\"a\":3}"_s << u"{\"a\":3,\"b\":2}"_s;
    QTest::newRow("duplicates are found through escapes")
        << u"dev.json_minify"_s << u"{\"a\":1,\"\\u0061\":2}"_s << u"{\"a\":2}"_s;
    QTest::newRow("duplicates in a large object")
        << u"dev.json_minify"_s
        << u"{\"k0\":0,\"k1\":1,\"k2\":2,\"k3\":3,\"k4\":4,\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":8,"
           u"\"k1\":10,\"k\\u0038\":80}"_s
        << u"{\"k0\":0,\"k1\":10,\"k2\":2,\"k3\":3,\"k4\":4,\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":80}"_s;
    // A fraction or exponent makes a number a double, so 1e2 becomes 100.0, while -0 is an integer
    // and loses its sign. 9223372036854775807 still fits a signed 64-bit integer and stays exact;
    // one more becomes a double and is rounded. 1e-400 is too small for a double and ends as 0.0.
    QTest::newRow("numbers are written from their values")
        << u"dev.json_minify"_s
        << u"[1e2,1.50,1e21,1E-7,0.000001,-0,-0.0,123456789012345678,9223372036854775807,"
           u"-9223372036854775808,9223372036854775808,0.1,5e-324,1e-400]"_s
        << u"[100.0,1.5,1e+21,1e-7,0.000001,0,-0.0,123456789012345678,9223372036854775807,"
           u"-9223372036854775808,9223372036854776000.0,0.1,5e-324,0.0]"_s;
    // 1e400 overflows to infinity, which JSON cannot express, so the whole input is refused.
    QTest::newRow("a number beyond the double range cannot be written")
        << u"dev.json_minify"_s << u"[1e400]"_s << kInvalidJson;
    QTest::newRow("strings are re-escaped, non-ASCII kept")
        << u"dev.json_minify"_s << u"[\"\\u00e9\\/\\ud83d\\ude00\\ud800\", \"😀\"]"_s
        << u"[\"é/😀\\ud800\",\"😀\"]"_s;

    // Twelve characters less the space and the line break leave ten. The empty piece after the
    // final line break counts as a second line.
    QTest::newRow("count") << u"dev.count"_s << u"Hello world\n"_s
                           << u"Characters: 12\nCharacters (no spaces): 10\nWords: 2\nLines: 2"_s;
    QTest::newRow("count of nothing")
        << u"dev.count"_s << QString()
        << u"Characters: 0\nCharacters (no spaces): 0\nWords: 0\nLines: 0"_s;
    // The emoji takes two UTF-16 units but counts once, giving five characters. U+3000 separates
    // words like a plain space, so three words remain.
    QTest::newRow("count counts code points and unicode spaces")
        << u"dev.count"_s << u"😀 a\u3000b"_s
        << u"Characters: 5\nCharacters (no spaces): 3\nWords: 3\nLines: 1"_s;

    QTest::newRow("URLs, with www and capitals, stop at a parenthesis")
        << u"dev.extract_urls"_s
        << u"See HTTPS://Example.com/a?b=1, (www.test.org) and <http://x.io>. http:// no"_s
        << u"HTTPS://Example.com/a?b=1,\nwww.test.org\nhttp://x.io"_s;
    QTest::newRow("URLs keep duplicates")
        << u"dev.extract_urls"_s << u"http://a.b http://a.b"_s << u"http://a.b\nhttp://a.b"_s;
    QTest::newRow("no URL gives nothing")
        << u"dev.extract_urls"_s << u"www. nothing"_s << QString();

    QTest::newRow("emails") << u"dev.extract_emails"_s
                            << u"Mail ann.lee+x@mail.example.com, bob@x.io; not@x.c or @y.com"_s
                            << u"ann.lee+x@mail.example.com\nbob@x.io"_s;
    QTest::newRow("email domains backtrack to a two-letter ending")
        << u"dev.extract_emails"_s << u"a@b.cd.e1 c@d.ef-"_s << u"a@b.cd\nc@d.ef"_s;
    QTest::newRow("an address right after another")
        << u"dev.extract_emails"_s << u"a@b.com@c.org x@y.zz"_s << u"a@b.com\nx@y.zz"_s;

    // The blank line gives no object, and Bob's missing age becomes an empty string so that each
    // object has the same names.
    QTest::newRow("CSV with a blank line and a short record")
        << u"dev.csv_to_json"_s << u"name,age\nAnn,30\n\nBob"_s
        << u"[\n  {\n    \"name\": \"Ann\",\n    \"age\": \"30\"\n  },\n  {\n    \"name\": "
           u"\"Bob\",\n    \"age\": \"\"\n  }\n]"_s;
    // Inside quotes a doubled quote means one quote and the line break belongs to the field. The
    // line break at the end of the text adds no further record.
    QTest::newRow("CSV quoted fields keep commas and line breaks")
        << u"dev.csv_to_json"_s << u"a,b\r\n\"x, \"\"y\"\"\nz\",2\r\n"_s
        << u"[\n  {\n    \"a\": \"x, \\\"y\\\"\\nz\",\n    \"b\": \"2\"\n  }\n]"_s;
    // In the second record the third field is missing and reads as empty. It still counts as the
    // later "a", so it replaces the 4.
    QTest::newRow("CSV duplicate headers: the later value wins in the first place")
        << u"dev.csv_to_json"_s << u"a,b,a\n1,2,3\n4,5"_s
        << u"[\n  {\n    \"a\": \"3\",\n    \"b\": \"2\"\n  },\n  {\n    \"a\": \"\",\n    "
           u"\"b\": \"5\"\n  }\n]"_s;
    QTest::newRow("CSV extra fields are dropped, headers are not trimmed")
        << u"dev.csv_to_json"_s << u" a \n1,2"_s << u"[\n  {\n    \" a \": \"1\"\n  }\n]"_s;
    QTest::newRow("CSV with only a header") << u"dev.csv_to_json"_s << u"a,b\n"_s << u"[]"_s;
    QTest::newRow("CSV of blank text") << u"dev.csv_to_json"_s << u" \n "_s << u"[]"_s;
    QTest::newRow("CSV unclosed quote runs to the end")
        << u"dev.csv_to_json"_s << u"a\n\"x,\ny"_s << u"[\n  {\n    \"a\": \"x,\\ny\"\n  }\n]"_s;

    // The columns are the names of all the objects in order of first appearance. The 5 is no
    // object but keeps its line, with both fields empty.
    QTest::newRow("JSON to CSV with mixed elements")
        << u"dev.json_to_csv"_s << u"[{\"a\":1},{\"b\":\"x,y\"},5]"_s << u"a,b\n1,\n,\"x,y\"\n,"_s;
    // null becomes an empty field, and a nested value is written as compact JSON, then quoted as a
    // CSV field because it contains quotes.
    QTest::newRow("JSON to CSV values")
        << u"dev.json_to_csv"_s
        << u"[{\"s\":\"q\\\"\",\"n\":null,\"t\":true,\"d\":1e2,\"o\":{\"k\":[1, 2]}}]"_s
        << u"s,n,t,d,o\n\"q\"\"\",,true,100.0,\"{\"\"k\"\":[1,2]}\""_s;
    QTest::newRow("JSON to CSV of an empty array") << u"dev.json_to_csv"_s << u"[]"_s << QString();
    QTest::newRow("JSON to CSV of an object")
        << u"dev.json_to_csv"_s << u"{}"_s << u"[Error: expected a JSON array of objects]"_s;
    QTest::newRow("JSON to CSV of invalid JSON")
        << u"dev.json_to_csv"_s << u"[{]"_s << kInvalidJson;
}

void TestDeveloperTransforms::transforms()
{
    QFETCH(QString, id);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(applyTransform(id, input), expected);
}

void TestDeveloperTransforms::jsonMinifyUndoesFormat()
{
    // One input combines nesting, empty containers, escapes and an exponent. Only the number
    // changes on the way: -1.25e-3 is written as -0.00125 by both transforms.
    const QString input =
        u"{\"b\":1,\"a\":[true,null,{\"x\":\"\\n\\u0001é\"}],\"c\":{\"d\":[[],{}]},\"e\":-1.25e-3}"_s;
    const QString formatted = applyTransform(u"dev.json_format", input);
    QCOMPARE(formatted, u"{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null,\n    {\n      \"x\": "
                        u"\"\\n\\u0001é\"\n    }\n  ],\n  \"c\": {\n    \"d\": [\n      [],\n      "
                        u"{}\n    ]\n  },\n  \"e\": -0.00125\n}"_s);
    QCOMPARE(
        applyTransform(u"dev.json_minify", formatted),
        u"{\"b\":1,\"a\":[true,null,{\"x\":\"\\n\\u0001é\"}],\"c\":{\"d\":[[],{}]},\"e\":-0.00125}"_s);
}

void TestDeveloperTransforms::deepNestingNeitherCrashesNorExplodes_data()
{
    // Deep enough that a parser or writer which calls itself once per level could run out of
    // stack.
    constexpr int depth = 100000;
    const QString nested = QString(depth, u'[') + QString(depth, u']');
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("minify writes it back") << u"dev.json_minify"_s << nested << nested;
    // With two spaces per level, the opening and closing lines would each need about 10^10
    // characters of indentation, so the size must be caught before the text is built.
    QTest::newRow("format refuses a result that grows with the square of the depth")
        << u"dev.json_format"_s << nested << u"[Error: result would be too large]"_s;
    // The single element is an array and not an object, so there are no columns. An empty header
    // line and an empty record joined by a line break give just "\n".
    QTest::newRow("to CSV: one element, no columns, one empty line")
        << u"dev.json_to_csv"_s << nested << u"\n"_s;
    QTest::newRow("unclosed nesting is invalid")
        << u"dev.json_format"_s << QString(depth, u'[') << kInvalidJson;
    QTest::newRow("deep objects") << u"dev.json_minify"_s
                                  << u"{\"a\":"_s.repeated(depth) + u"1"_s + QString(depth, u'}')
                                  << u"{\"a\":"_s.repeated(depth) + u"1"_s + QString(depth, u'}');
}

void TestDeveloperTransforms::deepNestingNeitherCrashesNorExplodes()
{
    QFETCH(QString, id);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(applyTransform(id, input), expected);
}

void TestDeveloperTransforms::loremIpsumParagraphs_data()
{
    QTest::addColumn<QString>("input");
    // Holds which of the four stock paragraphs is expected at each place, counted from 1.
    QTest::addColumn<QList<int>>("paragraphs");
    QTest::newRow("five wraps around") << u"5"_s << QList<int>{1, 2, 3, 4, 1};
    QTest::newRow("zero gives one") << u"0"_s << QList<int>{1};
    QTest::newRow("negative gives one") << u" -7 "_s << QList<int>{1};
    QTest::newRow("hex is read") << u"0x2"_s << QList<int>{1, 2};
    QTest::newRow("not a number gives three") << u"hello"_s << QList<int>{1, 2, 3};
    QTest::newRow("empty gives three") << QString() << QList<int>{1, 2, 3};
    QList<int> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.append(i % 4 + 1);
    QTest::newRow("a thousand gives fifty") << u"1000"_s << fifty;
    // The number is too large for a 64-bit integer. It must hit the upper limit of fifty and not
    // count as unreadable, which would give three.
    QTest::newRow("a huge number gives fifty") << u"99999999999999999999999"_s << fifty;
}

void TestDeveloperTransforms::loremIpsumParagraphs()
{
    QFETCH(QString, input);
    QFETCH(QList<int>, paragraphs);
    const QStringList starts{u"Lorem ipsum dolor sit amet, consectetur"_s,
                             u"Duis aute irure dolor"_s, u"Sed ut perspiciatis unde omnis"_s,
                             u"Nemo enim ipsam voluptatem"_s};
    const QStringList result = applyTransform(u"dev.lorem_ipsum", input).split(u"\n\n"_s);
    // Comparing the sizes first stops the test on a mismatch, so the loop below cannot index past
    // the end of the expected list.
    QCOMPARE(result.size(), paragraphs.size());
    for (qsizetype i = 0; i < result.size(); ++i)
        QVERIFY(result[i].startsWith(starts[paragraphs[i] - 1]));
    // The loop looks only at how paragraphs begin; this also pins the end of the first one, so a
    // shortened text would be noticed.
    QVERIFY(result.front().endsWith(u"ea commodo consequat."_s));
}

QTEST_GUILESS_MAIN(TestDeveloperTransforms)
#include "tst_developer_transforms.moc"
