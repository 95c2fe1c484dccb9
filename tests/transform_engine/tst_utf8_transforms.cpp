// SPDX-License-Identifier: MIT
#include "app/core/text/utf8_codec.h"
#include "app/core/text/utf8_output.h"
#include "app/services/transform_engine/transform_registry.h"
#include "app/services/transform_engine/utf8_transforms.h"

#include <QRandomGenerator>
#include <QTest>

#include <charconv>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Checks that the transforms with a form working directly on UTF-8 bytes give the same bytes, or
// the same failure, as apply() working on a decoded QString. viaApply() produces the expected side
// and viaUtf8() the tested one, both folding failures into a QByteArray so that one comparison
// covers results and errors. Inputs come from fixed awkward texts, tables of JSON and CSV, and
// seeded random generators. Most checks repeat an input with several piece sizes, since a cut
// between pieces must not change the result. Three tests call run() themselves because they care
// which Outcome comes back.
const QList<TransformDefinition>& catalogue()
{
    // Built once and kept until the program ends: utf8Forms() hands out pointers into this list,
    // and the tests hold references to its entries.
    static const QList<TransformDefinition> all = TransformRegistry().all();
    return all;
}

// Collects the output in memory. write() reports success each time, so no test here covers a sink
// that refuses bytes. The bytes are complete only after the Utf8Output in front of it has been
// flushed.
class BufferSink : public text::Utf8Sink {
public:
    bool write(QByteArrayView bytes) override
    {
        bytes_.append(bytes);
        return true;
    }
    QByteArray bytes_;
};

// What apply() gives, a failure as "(failed: REASON)".
QByteArray viaApply(const TransformDefinition& t, const QByteArray& input)
{
    // Bytes that do not decode get a marker of their own, which viaUtf8() does not take for a
    // failure of the transform, as it looks for the prefix "(failed: ".
    const std::optional<QString> text = text::decodeUtf8Strict(input);
    if (!text)
        return "(not UTF-8)";
    // A failure wins over any text in the result, so the two are never mixed in what is compared.
    const InstantResult result = t.applyInstant(*text);
    if (result.failure)
        return "(failed: " + result.failure->toUtf8() + ')';
    return text::encodeUtf8(result.text);
}

// The UTF-8 form's output, with the pieces given to apply() `pieceBytes` long, and a
// small output block so the block's edges fall inside the result too. A form may leave
// bad input to apply() to report, and only bad input: a declined run gives apply()'s
// failure, or "(declined)" when apply() has a result.
QByteArray viaUtf8(const TransformDefinition& t, const QByteArray& input, qsizetype pieceBytes)
{
    BufferSink sink;
    text::Utf8Output out(sink, 5);
    QString failure;
    // Each outcome maps to a different kind of answer. Only done returns the sink's bytes; the
    // other two must have left the sink empty, and a form that wrote first gets a marker that no
    // expected value is meant to equal.
    switch (utf8_transforms::run(t, input, out, &failure, pieceBytes)) {
    case utf8_transforms::Outcome::done:
        out.flush();
        return sink.bytes_;
    case utf8_transforms::Outcome::failed:
        // Flushing before the check brings out bytes still waiting in the block. Without it, a
        // form that wrote two or three bytes and then failed could pass as having written nothing.
        out.flush();
        if (!sink.bytes_.isEmpty())
            return "(wrote, then failed)";
        return "(failed: " + failure.toUtf8() + ')';
    case utf8_transforms::Outcome::declined:
        break;
    }
    out.flush();
    if (!sink.bytes_.isEmpty())
        return "(wrote, then declined)";
    // A declined run is settled by asking apply(). If apply() fails too, its failure is returned
    // and the comparison holds; if apply() has a result, "(declined)" differs from it and the test
    // fails. So a form cannot pass by declining input it ought to handle.
    const QByteArray applied = viaApply(t, input);
    return applied.startsWith("(failed: ") ? applied : QByteArray("(declined)");
}

// Picks the transforms under test from the catalogue itself, so a newly added form is covered
// without a change here. The pointers stay valid because catalogue() never rebuilds its list.
QList<const TransformDefinition*> utf8Forms()
{
    QList<const TransformDefinition*> forms;
    for (const TransformDefinition& t : catalogue()) {
        if (!t.isAi && utf8_transforms::has(t.id))
            forms.append(&t);
    }
    return forms;
}

// Texts that have caught such code out: cuts next to a capital sigma or inside a
// surrogate pair or a CR LF, keys whose UTF-8 order differs from their UTF-16 order,
// NULs against the padding of short keys, references and escapes that decode to line
// feeds or to the halves of a pair, white space beyond ASCII around Base64.
const QList<QByteArray>& awkwardTexts()
{
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\xbf" followed directly by the B of "BOM" would be read as one longer escape. The text with
    // NULs gives its length, 14, since a plain literal would end at the first NUL. New texts are
    // best added at the end, as the test rows are named by position.
    static const QList<QByteArray> texts{
        "",
        "\n",
        "\n\n",
        "a\r\nb\r\n\r\nc\r",
        "\xef\xbb\xbf"
        "BOM first\nsecond",
        "\xce\x9f\xce\x94\xce\x9f\xce\xa3 \xce\x9f\xce\x94\xce\x9f\xce\xa3.\n\xce\xa3\n"
        "A\xce\xa3 B\xce\xa3'x \xce\xa3\xce\xa3",
        "\xc4\xb0stanbul \xc3\x9f STRASSE \xe2\x84\xaa elvin \xef\xac\x81",
        "\xef\xbf\xbd\n\xf0\x9f\x98\x80\n\xee\x80\x80\n\xed\x9f\xbf\n\xf4\x8f\xbf\xbf\nz\nZ",
        QByteArray("a\0b\na\na\0\nA\0\n\0\n", 14),
        "dup\nDup\ndup\n\ndup\nDUP",
        "  1. one \t\n\t2) two  \n3:three\n 10 ten",
        "&#10;&lt;x&gt;&amp;lt;&#xD83D;&#xDE00;&#55357;\n&#56832;&quot;&apos;&nbsp;&#1114112;",
        "<a href=\"x\">'tag'</a> & \"q\" \\ \x01\x1f\t",
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9 "
        "caf\xc3\xa9",
        "SGVsbG8gd29ybGQ=",
        "\xe3\x80\x80 SGVsbG8= \xef\xbb\xbf\n",
        "SGVsbG8gd29ybGQ",
        "wygoKQ==",
        "a%20b%26c%2F%C3%A9",
        "100%",
        "%FF%FE",
        "a+b%2",
        "na\xc3\xafve",
        "x"
        "\xc2\xa0\xc2\xa0"
        "y  \t z\n\n\t \n",
        "# Title\n```\n# not a heading\n```\n## Sub *em* **b** [l](x) `c`\n> q\n~~~\n~~~\n### x",
        "```\nonly a fence\n",
        "para one\nline two\n\n  \n\npara two\r\n\r\nthree\n \r\n four\n \r \nfive",
        "hello. how ARE you?yes  \n  new. sentence!  Next \xe3\x80\x80 ok.\xc2\xa0"
        "again",
        "   THE LORD OF THE RINGS  ",
        "of mice and men   ",
        "getUserProfile  JSONValue page2Title __--  IOErrorCode \xce\xa3\xce\xa3",
        "__-- . ",
        "Cr\xc3\xa8me Br\xc3\xbbl\xc3\xa9"
        "e, \xc3\xa0 la carte! don't stop \xe2\x80\x99",
        "visit https://x.io/a?b=1, www.Example.com) and mail a.b+c@d-e.org now\nHTTP://CAPS.COM",
        "\\u{41}\\u{1F600}\\u00e9 \\u{5c}u0041\n\\ud83d\\ude00 \\u{",
        "\\u{41} \\u{110000} x",
        "  0x10 ",
        "-3",
        "\"a\\nb \\ud800 \\u00e9\\ud83d\\ude00\"",
        "a\"b",
        "\"",
    };
    return texts;
}

// Joins `length` random pieces, so the length counts pieces and not bytes, and zero gives an empty
// text. Each piece is whole characters in valid UTF-8, so any joining of them decodes and
// viaApply() reaches the transform. Neighbours can also form something new, such as "\\" before
// "\"" or "# " after a line feed.
QByteArray randomText(QRandomGenerator& random, int length)
{
    static const QList<QByteArray> pieces{"a",
                                          "Z",
                                          " ",
                                          "\n",
                                          "\r\n",
                                          "\t",
                                          "\xce\xa3",
                                          "\xcf\x82",
                                          "\xc4\xb0",
                                          "\xc3\x9f",
                                          "\xf0\x9f\x98\x80",
                                          "\xee\x80\x80",
                                          "&#x41;",
                                          "&lt;",
                                          "&amp;",
                                          "<b>",
                                          "%20",
                                          "\\u00e9",
                                          "\"",
                                          "\\",
                                          "1. ",
                                          "\xe3\x80\x80",
                                          "\xef\xbb\xbf",
                                          QByteArray(1, '\0'),
                                          "Hello",
                                          "world.",
                                          "\xe6\x97\xa5",
                                          "```\n",
                                          "# ",
                                          ". ",
                                          "! ",
                                          "\n\n",
                                          "_",
                                          "-",
                                          "www.a.b",
                                          "a@b.cd",
                                          "\\u{41}",
                                          "THE ",
                                          "of "};
    QByteArray text;
    for (int i = 0; i < length; ++i)
        text += pieces[random.bounded(int(pieces.size()))];
    return text;
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot ending in _data supplies the rows
// for the one with the same name before it. The two must agree on column names and types, because
// QFETCH looks the columns up by name.
class TestUtf8Transforms : public QObject {
    Q_OBJECT

private slots:
    void everyFormMatchesApply_data();
    void everyFormMatchesApply();
    void randomTextsMatchApply();
    void sortsLargeInputsOnTwoThreadsLikeApply();
    void jsonMatchesTheDocument_data();
    void jsonMatchesTheDocument();
    void randomJsonMatchesTheDocument();
    void tablesMatchApply_data();
    void tablesMatchApply();
    void jsonToCsvReportsBadInputItself_data();
    void jsonToCsvReportsBadInputItself();
    void unescapeReportsBadInputItself_data();
    void unescapeReportsBadInputItself();
};

void TestUtf8Transforms::everyFormMatchesApply_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("input");
    const QList<const TransformDefinition*> forms = utf8Forms();
    // Guards against a test that passes by doing nothing: if utf8Forms() came back empty or short,
    // the loops below would just add fewer rows.
    QVERIFY(forms.size() >= 16);
    for (const TransformDefinition* t : forms) {
        // Restarts at zero for each form, so the number in a row's name is the index in
        // awkwardTexts(): "text 3" is the one beginning "a\r\nb".
        int row = 0;
        for (const QByteArray& text : awkwardTexts())
            QTest::addRow("%s, text %d", qPrintable(t->id), row++) << t->id << text;
    }
}

void TestUtf8Transforms::everyFormMatchesApply()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, input);
    const TransformDefinition& t = *findTransform(catalogue(), id);
    // apply() runs once per row; its answer does not depend on the piece size, so it serves for
    // all of them.
    const QByteArray expected = viaApply(t, input);
    // The small sizes move the cuts to different places in the text. The last, 1048576 bytes, is
    // longer than any of these texts and so covers the run without cuts.
    for (const qsizetype piece : {1, 2, 3, 7, 64, 1 << 20})
        QCOMPARE(viaUtf8(t, input, piece), expected);
}

void TestUtf8Transforms::randomTextsMatchApply()
{
    // A fixed seed gives the same texts on each run, so a failure can be repeated. The one
    // generator is shared by all forms, so adding or reordering forms changes the texts that later
    // ones get.
    QRandomGenerator random(15);
    for (const TransformDefinition* t : utf8Forms()) {
        for (int round = 0; round < 40; ++round) {
            // The upper bound is exclusive: a text has 1 to 199 pieces.
            const QByteArray input = randomText(random, random.bounded(1, 200));
            const QByteArray expected = viaApply(*t, input);
            for (const qsizetype piece : {1, 5, 100}) {
                const QByteArray actual = viaUtf8(*t, input, piece);
                // Compared by hand rather than with QCOMPARE so that the message can name the
                // transform, the piece size and the input. Percent-encoding keeps NULs, line
                // breaks and characters beyond ASCII readable, and its result is plain ASCII, so
                // fromLatin1() loses nothing.
                if (actual != expected) {
                    QFAIL(qPrintable(t->id + u" differs on "_s +
                                     QString::fromLatin1(input.toPercentEncoding()) +
                                     u" (pieces of "_s + QString::number(piece) + u')'));
                }
            }
        }
    }
}

void TestUtf8Transforms::sortsLargeInputsOnTwoThreadsLikeApply()
{
    // Enough lines for the parallel sort, with long shared prefixes, many duplicates and
    // lines that lower-case beyond ASCII.
    QRandomGenerator random(16);
    QByteArray input;
    for (int i = 0; i < 150000; ++i) {
        switch (random.bounded(4)) {
        case 0:
            // About a quarter of 150000 lines, some 37500, share 5000 possible endings, so each
            // path turns up seven or eight times on average. The long common start makes
            // comparisons run deep before two lines differ.
            input +=
                "/home/alex/projects/quellor-text/src/" + QByteArray::number(random.bounded(5000));
            break;
        case 1:
            input += "Line " + QByteArray::number(random.bounded(50));
            break;
        case 2:
            // Greek capitals and accented Latin ones, so that a comparison ignoring case must map
            // letters beyond ASCII.
            input += "\xce\xa3\xce\xa4\xce\x9f " + QByteArray::number(random.bounded(100)) +
                     " \xc3\x89T\xc3\x89";
            break;
        default:
            // Zero to seven pieces: some lines are empty, and pieces holding line breaks add
            // further lines to the count.
            input += randomText(random, random.bounded(8));
            break;
        }
        input += '\n';
    }
    // Comparing the whole output also checks the order of lines that differ only in ways the sort
    // ignores, in both directions. The input is larger than the 1 << 20 piece size, so it does not
    // fit in one piece.
    for (const QString& id : {u"format.sort_lines"_s, u"format.sort_lines_desc"_s}) {
        const TransformDefinition& t = *findTransform(catalogue(), id);
        QCOMPARE(viaUtf8(t, input, 1 << 20), viaApply(t, input));
    }
}

void TestUtf8Transforms::jsonMatchesTheDocument_data()
{
    QTest::addColumn<QByteArray>("input");
    // True means run() must decline the input and leave it to apply(). False means the form must
    // handle it: for valid JSON a declined run does not match, while for bad JSON viaUtf8()
    // accepts either a failure or a declined run.
    QTest::addColumn<bool>("leftToTheDocument");
    const auto row = [](const char* name, const QByteArray& input, bool left = false) {
        QTest::newRow(name) << input << left;
    };
    row("nested members and elements", R"({"b":1,"a":[true,null],"c":{},"d":[],"e":[{}, []]})");
    row("a scalar alone, white space around", " \t\r\n 42 \n");
    row("integers: zero, negative zero, the 64-bit limits and past them",
        "[0,-0,9223372036854775807,-9223372036854775808,9223372036854775808,"
        "-9223372036854775809,123456789012345678901234567890]");
    // Includes the edges of the double range: 5e-324 is the smallest value above zero,
    // 1.7976931348623157e308 the largest finite one, and 1e-400 is too small to be anything but
    // zero.
    row("doubles in every layout",
        "[1e2,1.50,1e21,1e20,1e-7,1e-6,0.1,-0.0,5e-324,1.7976931348623157e308,1E+2,"
        "0.000001234,123456789.125,1e-400,2.5e-310]");
    row("a double too large is not JSON that can be written back", "[1e400]");
    row("escapes of every kind, pairs and lone halves",
        R"(["\ud83d\ude00 \ud83d x \ude00 \ud83d\ud83d\ude00 \u00e9 \u0001 \/ \" \\ \b\f\n\r\t \uD834\uDD1E \u001f \u007f \u2028"])");
    row("raw characters beyond ASCII stay as they are",
        "{\"caf\xc3\xa9\": \"\xf0\x9f\x98\x80 \xe6\x97\xa5\x7f\"}");
    row("a raw control character in a string", "[\"a\x01\"]");
    row("unknown escape", R"(["\x"])");
    row("short unicode escape", R"(["\u12"])");
    row("unclosed", "{");
    row("trailing comma", "[1,]");
    row("missing colon", R"({"a" 1})");
    row("leading zero", "01");
    row("point without digits", "1.");
    row("plus sign", "+1");
    row("bad literal", "tru");
    row("text after the value", "[1] x");
    row("single quotes", "{'a':1}");
    row("a byte-order mark is not white space", "\xef\xbb\xbf{}");
    row("empty text", "");
    // No result is written down for this depth. Whatever apply() gives for it, a text or a
    // failure, the form has to give as well.
    row("deep nesting", QByteArray(3000, '[') + QByteArray(3000, ']'));
    row("a repeated name needs the document", R"({"a":1,"b":2,"a":3})", true);
    row("a name repeated through an escape", R"({"a":1,"\u0061":2})", true);
    // Ends with a comma after k39, so each row below must add one more member to make valid JSON.
    // The first adds a new name, making 41 distinct ones; the second repeats k7 long after its
    // first appearance, so a search limited to recent names would not find it.
    QByteArray many = "{";
    for (int i = 0; i < 40; ++i)
        many += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    row("forty distinct names", many + "\"last\":0}");
    row("forty names, one repeated", many + "\"k7\":0}", true);
}

void TestUtf8Transforms::jsonMatchesTheDocument()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, leftToTheDocument);
    for (const QString& id : {u"dev.json_format"_s, u"dev.json_minify"_s}) {
        const TransformDefinition& t = *findTransform(catalogue(), id);
        // viaUtf8() cannot be used here: for valid input it turns a declined run into
        // "(declined)", which would never equal apply()'s text. The outcome is checked directly
        // instead.
        if (leftToTheDocument) {
            BufferSink sink;
            text::Utf8Output out(sink);
            QCOMPARE(utf8_transforms::run(t, input, out), utf8_transforms::Outcome::declined);
            out.flush();
            // A repeat is met only after earlier members have been read, so this checks that none
            // of their output had already gone to the sink.
            QVERIFY(sink.bytes_.isEmpty());
        } else {
            QCOMPARE(viaUtf8(t, input, 1 << 20), viaApply(t, input));
        }
    }
}

void TestUtf8Transforms::randomJsonMatchesTheDocument()
{
    // Documents of random shape whose doubles take any bit pattern.
    QRandomGenerator random(17);
    // A lambda cannot name itself, so it takes itself as `self` and passes it on for nested
    // values. It appends one JSON value to `out`.
    const auto value = [&random](auto& self, QByteArray& out, int depth) -> void {
        // Cases 0 and 1 are containers, 3 a double, 4 an integer, and 2 and 5 both fall to the
        // default, a string. Beyond depth 6 the choice is 3 + (0 to 2), which leaves out
        // containers, so the recursion ends after at most seven levels of them.
        switch (depth > 6 ? 3 + random.bounded(3) : random.bounded(6)) {
        case 0:
        case 1: {
            const bool object = random.bounded(2);
            out += object ? '{' : '[';
            // Zero to five entries, so empty objects and arrays occur too. Names are built from
            // the index and so never repeat within an object; a repeat would make the JSON forms
            // decline and the comparison fail.
            const int count = random.bounded(6);
            for (int i = 0; i < count; ++i) {
                out += i ? ", " : " ";
                if (object)
                    out += "\"m" + QByteArray::number(i) + "\\u00e9\" : ";
                self(self, out, depth + 1);
            }
            out += object ? '}' : ']';
            break;
        }
        case 3: {
            double d = 0;
            // Random bits cover subnormals, negative zero and extreme exponents. About one pattern
            // in 2048 is an infinity or a NaN, which JSON cannot express, so it is drawn again.
            do {
                const quint64 bits = random.generate64();
                std::memcpy(&d, &bits, sizeof d);
            } while (!std::isfinite(d));
            char buffer[40];
            // to_chars() writes the shortest text that reads back as the same double and adds no
            // closing NUL, so the length comes from the returned pointer. The longest such text
            // has 24 characters, well within the buffer.
            out += QByteArray(buffer, std::to_chars(buffer, buffer + 40, d).ptr - buffer);
            break;
        }
        case 4:
            // The shift by 0 to 63 bits spreads the sizes: no shift keeps a full 64-bit number,
            // while 63 leaves only 0 or -1.
            out += QByteArray::number(qint64(random.generate64()) >> random.bounded(64));
            break;
        default:
            // Backslashes must be doubled first. Done later, that step would also double the ones
            // added for the other escapes: a quote turned into \" would become \\" and close the
            // string early. The line breaks, tab and NUL are the only controls randomText() can
            // produce, so the result is a valid JSON string.
            out += "\"" +
                   randomText(random, random.bounded(6))
                       .replace('\\', "\\\\")
                       .replace('"', "\\\"")
                       .replace('\n', "\\n")
                       .replace('\r', "\\r")
                       .replace('\t', "\\t")
                       .replace(QByteArray(1, '\0'), "\\u0000") +
                   "\"";
            break;
        }
    };
    for (int round = 0; round < 300; ++round) {
        QByteArray input;
        value(value, input, 0);
        for (const QString& id : {u"dev.json_format"_s, u"dev.json_minify"_s}) {
            const TransformDefinition& t = *findTransform(catalogue(), id);
            QCOMPARE(viaUtf8(t, input, 1 << 20), viaApply(t, input));
        }
        // The same values as the fields of a table, and a table of them.
        const TransformDefinition& t = *findTransform(catalogue(), u"dev.json_to_csv"_s);
        for (const QByteArray& table : {input, QByteArray("[" + input + ",{\"m1\\u00e9\":" + input +
                                                          ",\"x\":1}," + input + "]")})
            QCOMPARE(viaUtf8(t, table, 1 << 20), viaApply(t, table));
    }
}

void TestUtf8Transforms::tablesMatchApply_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("input");
    // The rows hold only an input. Their names describe the case but are not checked; what is
    // right is decided by apply() when the test runs.
    const auto csv = [](const char* name, const QByteArray& input) {
        QTest::newRow(name) << u"dev.csv_to_json"_s << input;
    };
    csv("records with CRLF, CR and LF breaks", "a,b\r\n1,2\r3,4\n5,6");
    csv("quoted fields holding commas, quotes and line breaks",
        "name,\"note\"\n\"x,y\",\"say \"\"hi\"\"\nthen\r\nbye\"\nz,\"\"\"\"\n");
    csv("a quote opened in the middle of a field and never closed", "a,b\n1,x\"2\n3\n4,5\n");
    csv("short and long records, blank lines between", "a,b,c\n\n1\n\n\n1,2,3,4\n\n");
    csv("repeated names take the last column", "k,v,k\n1,2,3\n4,5,6\n");
    csv("header alone, with its line break", "a,b\n");
    csv("header of white space", "  \n x\n\n");
    csv("a header quoted over two lines", "\"a\nb\",c\n1,2\n");
    csv("controls, escapes and text beyond ASCII in the values",
        "\xef\xbb\xbf"
        "caf\xc3\xa9,\xe6\x97\xa5\n\x01\t\\,\xf0\x9f\x98\x80\"\"\n");
    csv("only blank records after the header", "h\n\n\r\n\r");
    csv("a record of spaces", "h\n  \n");

    const auto json = [](const char* name, const QByteArray& input) {
        QTest::newRow(name) << u"dev.json_to_csv"_s << input;
    };
    json("an array of flat objects", R"([{"a":1,"b":"x"},{"a":2,"b":"y"}])");
    json("nested objects and arrays written back as compact JSON",
         R"([{"id":1,"tags":["a", "b,c"],"meta":{"k" : {"deep":[1, {"x":null}]}},"e":{},"f":[]}])");
    json("missing and extra keys, in order of first appearance",
         R"([{"a":1},{"b":2,"a":3},{"c":null,"a":false},{}])");
    // Unlike the rows for formatting and minifying, repeated names may not be declined here: with
    // a result from apply(), viaUtf8() would answer "(declined)" and the comparison would fail.
    json("a repeated name takes the last value at its first place",
         R"([{"a":1,"b":2,"a":3},{"\u0061":4,"a":5}])");
    json(
        "a repeated name inside a value: the later value at the first place",
        R"([{"v":{"a":1,"b":2,"a":3},"w":[{"k":[1],"k":{"\u006b":0,"k":"x"}}]},{"v":{"a":{"a":1,"a":2}}},{"v":[]}])");
    json("elements that are not objects give empty records",
         R"([1,"s",null,[{"a":1}],{"a":"x"},{},[]])");
    json(
        "escapes in names and values, quotes and line breaks quoted",
        R"([{"q\"n":"say \"hi\"","n\nl":"a\r\nb","c,d":"1,2","u":"\u00e9\ud83d\ude00 \/\t\b\f","lone":"\ud800 x \udc00"}])");
    json("escapes inside nested values written as the writer escapes them",
         R"([{"v":["\u0001\"\\\/\ud83d\ude00\ud800\u2028"]}])");
    json("names and values beyond ASCII", "[{\"caf\\u00e9\":\"\\u65e5\",\"caf\xc3\xa9\":"
                                          "\"\xf0\x9f\x98\x80\",\"\xe6\x97\xa5\":\"\xce\xa3\"}]");
    json("numbers as the writer writes them",
         "[{\"i\":0,\"z\":-0,\"big\":9223372036854775808,\"d\":1e2,\"f\":1.50,\"e\":1e-7,"
         "\"n\":[1E+2,-0.0,123456789012345678901234567890]}]");
    json("booleans and null", R"([{"t":true,"f":false,"n":null}])");
    json("an empty array", " [ ] ");
    json("an array of empty objects", "[{},{}]");
    json("an object is not an array", R"({"a":1})");
    json("a scalar is not an array", "42");
    json("an empty object is not an array", "{}");
    json("invalid JSON", R"([{"a":1},])");
    // Valid by JSON's grammar but beyond the range of a double. The next row puts the same number
    // inside a nested array, where it is not a field of its own.
    json("a double too large", R"([{"a":1e400}])");
    json("a double too large deep inside", R"([[1e400]])");
    json("an unclosed array", "[{\"a\":1}");
    json("white space only", " \n ");
    json("a byte-order mark first", "\xef\xbb\xbf[]");
}

void TestUtf8Transforms::tablesMatchApply()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, input);
    const TransformDefinition& t = *findTransform(catalogue(), id);
    const QByteArray expected = viaApply(t, input);
    // Quoted fields, CR LF pairs and escapes can be cut at many points by the small sizes, and the
    // result must stay the same.
    for (const qsizetype piece : {1, 2, 3, 7, 64, 1 << 20})
        QCOMPARE(viaUtf8(t, input, piece), expected);
}

void TestUtf8Transforms::jsonToCsvReportsBadInputItself_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("invalid JSON") << QByteArray("[{\"a\":1},");
    QTest::newRow("an object, not an array") << QByteArray("{\"a\":[1,2]}");
    QTest::newRow("a string, not an array") << QByteArray("\"x\"");
}

// tablesMatchApply() also accepts a declined run for bad input. This test is stricter and demands
// Outcome::failed, with the message coming from the form itself.
void TestUtf8Transforms::jsonToCsvReportsBadInputItself()
{
    // A bad text can be large: the command line reports it from the bytes, without
    // holding it as UTF-16 and a document.
    QFETCH(QByteArray, input);
    const TransformDefinition& t = *findTransform(catalogue(), u"dev.json_to_csv"_s);
    BufferSink sink;
    text::Utf8Output out(sink, 5);
    QString failure;
    QCOMPARE(utf8_transforms::run(t, input, out, &failure), utf8_transforms::Outcome::failed);
    out.flush();
    QVERIFY(sink.bytes_.isEmpty());
    // Wrapped the same way as in viaApply(), so the two messages must agree to the byte. It also
    // confirms that apply() rejects the input.
    QCOMPARE("(failed: " + failure.toUtf8() + ')', viaApply(t, input));
}

void TestUtf8Transforms::unescapeReportsBadInputItself_data()
{
    QTest::addColumn<QByteArray>("input");
    // In these literals each doubled backslash is a single one in the input: the second row is the
    // four characters a\qb, and the last is one backslash with nothing after it.
    QTest::newRow("plain text with a quote inside") << QByteArray("say \"hi\" twice");
    QTest::newRow("an unknown escape") << QByteArray("a\\qb");
    QTest::newRow("a raw line feed") << QByteArray("\"one\ntwo\"");
    QTest::newRow("a short unicode escape at the end") << QByteArray("x\\u12");
    QTest::newRow("a lone backslash") << QByteArray("\\");
}

void TestUtf8Transforms::unescapeReportsBadInputItself()
{
    // The command line reports the failure from the bytes, without apply().
    QFETCH(QByteArray, input);
    const TransformDefinition& t = *findTransform(catalogue(), u"encoding.json_unescape"_s);
    BufferSink sink;
    text::Utf8Output out(sink, 5);
    QString failure;
    // Declining would be enough for everyFormMatchesApply(), so the outcome is asked for directly
    // here.
    QCOMPARE(utf8_transforms::run(t, input, out, &failure), utf8_transforms::Outcome::failed);
    out.flush();
    QVERIFY(sink.bytes_.isEmpty());
    QCOMPARE("(failed: " + failure.toUtf8() + ')', viaApply(t, input));
}

// The guiless main needs no display, so the test runs on a machine without one. The include after
// it brings in moc's output, needed here because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestUtf8Transforms)
#include "tst_utf8_transforms.moc"
