// SPDX-License-Identifier: MIT
#include "app/core/text/utf8_codec.h"
#include "app/core/text/utf8_output.h"
#include "app/services/transform_engine/transform_registry.h"
#include "app/services/transform_engine/utf8_transforms.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QList<TransformDefinition>& catalogue()
{
    static const QList<TransformDefinition> all = TransformRegistry().all();
    return all;
}

class BufferSink : public text::Utf8Sink {
public:
    bool write(QByteArrayView bytes) override
    {
        bytes_.append(bytes);
        return true;
    }
    QByteArray bytes_;
};

// The UTF-8 form's output, with the pieces given to apply() `pieceBytes` long, and a
// small output block so the block's edges fall inside the result too.
QByteArray viaUtf8(const TransformDefinition& t, const QByteArray& input, qsizetype pieceBytes)
{
    BufferSink sink;
    text::Utf8Output out(sink, 5);
    if (utf8_transforms::run(t, input, out, pieceBytes) != utf8_transforms::Outcome::done)
        return "(declined)";
    out.flush();
    return sink.bytes_;
}

QByteArray viaApply(const TransformDefinition& t, const QByteArray& input)
{
    return text::encodeUtf8(t.apply(*text::decodeUtf8Strict(input)));
}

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
        QByteArray("a\0b\na\na\0\nA\0\n\0\n", 17),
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
    };
    return texts;
}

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
                                          "\xe6\x97\xa5"};
    QByteArray text;
    for (int i = 0; i < length; ++i)
        text += pieces[random.bounded(int(pieces.size()))];
    return text;
}

} // namespace

class TestUtf8Transforms : public QObject {
    Q_OBJECT

private slots:
    void everyFormMatchesApply_data();
    void everyFormMatchesApply();
    void randomTextsMatchApply();
    void sortsLargeInputsOnTwoThreadsLikeApply();
};

void TestUtf8Transforms::everyFormMatchesApply_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("input");
    const QList<const TransformDefinition*> forms = utf8Forms();
    QVERIFY(forms.size() >= 16);
    for (const TransformDefinition* t : forms) {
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
    const QByteArray expected = viaApply(t, input);
    for (const qsizetype piece : {1, 2, 3, 7, 64, 1 << 20})
        QCOMPARE(viaUtf8(t, input, piece), expected);
}

void TestUtf8Transforms::randomTextsMatchApply()
{
    QRandomGenerator random(15);
    for (const TransformDefinition* t : utf8Forms()) {
        for (int round = 0; round < 40; ++round) {
            const QByteArray input = randomText(random, random.bounded(1, 200));
            const QByteArray expected = viaApply(*t, input);
            for (const qsizetype piece : {1, 5, 100}) {
                const QByteArray actual = viaUtf8(*t, input, piece);
                if (actual != expected) {
                    QFAIL(qPrintable(u"%1 differs on %2 (pieces of %3)"_s
                                         .arg(t->id, QString::fromLatin1(input.toPercentEncoding()))
                                         .arg(piece)));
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
            input +=
                "/home/alex/projects/quellor-text/src/" + QByteArray::number(random.bounded(5000));
            break;
        case 1:
            input += "Line " + QByteArray::number(random.bounded(50));
            break;
        case 2:
            input += "\xce\xa3\xce\xa4\xce\x9f " + QByteArray::number(random.bounded(100)) +
                     " \xc3\x89T\xc3\x89";
            break;
        default:
            input += randomText(random, random.bounded(8));
            break;
        }
        input += '\n';
    }
    for (const QString& id : {u"format.sort_lines"_s, u"format.sort_lines_desc"_s}) {
        const TransformDefinition& t = *findTransform(catalogue(), id);
        QCOMPARE(viaUtf8(t, input, 1 << 20), viaApply(t, input));
    }
}

QTEST_GUILESS_MAIN(TestUtf8Transforms)
#include "tst_utf8_transforms.moc"
