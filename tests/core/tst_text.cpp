// SPDX-License-Identifier: MIT
#include "app/core/json/json_writer.h"
#include "app/core/text/case_mapping.h"
#include "app/core/text/text_lines.h"
#include "app/core/text/utf8_codec.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// Tests the text helpers against tables of inputs: case checks on single UTF-16 units, lowercasing
// of whole strings, strict UTF-8 decoding, encoding, and the writing of doubles as JSON numbers.
// Each data slot fills the rows for the slot it is named after, which Qt Test then runs once per
// row. The rows sit mostly at the edges of the rules, such as surrogates, malformed bytes and the
// points where number notation changes.
class TestText : public QObject {
    Q_OBJECT

private slots:
    void classifiesCaseByFullMappings_data();
    void classifiesCaseByFullMappings();
    void finalSigma_data();
    void finalSigma();
    void decodesUtf8Strictly_data();
    void decodesUtf8Strictly();
    void encodesLoneSurrogatesAsReplacement();
    void writesDoubles_data();
    void writesDoubles();
};

void TestText::classifiesCaseByFullMappings_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("lower");
    QTest::newRow("A") << u"A"_s << true << false;
    QTest::newRow("a") << u"a"_s << false << true;
    QTest::newRow("digit") << u"7"_s << false << false;
    QTest::newRow("É") << u"É"_s << true << false;
    // Its one-to-one uppercase mapping is the letter itself, so a check based on that would call
    // it uncased. The full mapping to two letters shows that it changes.
    QTest::newRow("ß is lower: its upper form is SS") << u"ß"_s << false << true;
    // It differs from both its uppercase and its lowercase form, so it counts as neither.
    QTest::newRow("titlecase ǅ is neither") << u"ǅ"_s << false << false;
    QTest::newRow("CJK is uncased") << u"中"_s << false << false;
    QTest::newRow("a lone surrogate is uncased") << QString(QChar(0xD801)) << false << false;
}

void TestText::classifiesCaseByFullMappings()
{
    QFETCH(QString, unit);
    QFETCH(bool, upper);
    QFETCH(bool, lower);
    // Only the first UTF-16 unit is tested, so each row must hold exactly one.
    QCOMPARE(text::isUpperUnit(unit.front().unicode()), upper);
    QCOMPARE(text::isLowerUnit(unit.front().unicode()), lower);
}

// A capital sigma becomes ς when a cased letter comes before it and none follows, and σ otherwise.
// Case-ignorable characters are skipped in both directions.
void TestText::finalSigma_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("word end") << u"ΑΣ"_s << u"ας"_s;
    QTest::newRow("word start") << u"ΣΑ"_s << u"σα"_s;
    QTest::newRow("alone") << u"Σ"_s << u"σ"_s;
    // Both the combining accent and the apostrophe are skipped, so the sigma stands between two
    // letters and is not final.
    QTest::newRow("before a case-ignorable then a letter") << u"Α\u0301Σ'Α"_s << u"α\u0301σ'α"_s;
    QTest::newRow("before punctuation") << u"ΑΣ!"_s << u"ας!"_s;
    // The letter before the sigma is a surrogate pair; its halves must be joined to see that it is
    // cased.
    QTest::newRow("after a supplementary cased letter") << u"𐐀Σ"_s << u"𐐨ς"_s;
}

void TestText::finalSigma()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(text::toLowerFull(input), expected);
}

void TestText::decodesUtf8Strictly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ascii") << QByteArray("abc") << true;
    QTest::newRow("emoji") << QByteArray("\xf0\x9f\x98\x80") << true;
    QTest::newRow("byte-order mark is kept") << QByteArray("\xef\xbb\xbf") << true;
    // The explicit length keeps the bytes after the NUL.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << true;
    QTest::newRow("stray continuation") << QByteArray("\x80") << false;
    // Two bytes for U+0000, which fits in one.
    QTest::newRow("overlong") << QByteArray("\xc0\x80") << false;
    // 0xE2 announces three bytes, but only two are there.
    QTest::newRow("truncated at the end") << QByteArray("a\xe2\x82") << false;
    // These bytes would decode to U+D800, half of a surrogate pair.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << false;
    // This would be U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
}

void TestText::decodesUtf8Strictly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    const std::optional<QString> decoded = text::decodeUtf8Strict(bytes);
    QCOMPARE(decoded.has_value(), valid);
    // Encoding the result again must give the input, so nothing was dropped or replaced.
    if (valid)
        QCOMPARE(decoded->toUtf8(), bytes);
}

void TestText::encodesLoneSurrogatesAsReplacement()
{
    // A low half with no high half before it and a high half at the very end, around a valid pair
    // that must survive.
    const QString text = u"a"_s + QChar(0xDC00) + u"😀"_s + QChar(0xD800);
    // Each lone half becomes U+FFFD, the three bytes EF BF BD.
    QCOMPARE(text::encodeUtf8(text), QByteArray("a\xef\xbf\xbd\xf0\x9f\x98\x80\xef\xbf\xbd"));
}

void TestText::writesDoubles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integral") << 100.0 << u"100.0"_s;
    QTest::newRow("fraction") << 1.5 << u"1.5"_s;
    // Plain notation ends below 1e21 at the top and, as the rows further down show, still holds
    // for 0.000001 but not for 1.5e-7.
    QTest::newRow("last plain integral") << 1e20 << u"100000000000000000000.0"_s;
    QTest::newRow("first exponent") << 1e21 << u"1e+21"_s;
    QTest::newRow("exponent with digits") << 1.2345e22 << u"1.2345e+22"_s;
    QTest::newRow("small plain") << 0.000001 << u"0.000001"_s;
    QTest::newRow("small exponent") << 1.5e-7 << u"1.5e-7"_s;
    // Zero compares equal to negative zero as a double; only the text shows that the sign is kept.
    QTest::newRow("negative zero") << -0.0 << u"-0.0"_s;
    QTest::newRow("shortest round trip") << 0.1 + 0.2 << u"0.30000000000000004"_s;
    QTest::newRow("largest") << std::numeric_limits<double>::max() << u"1.7976931348623157e+308"_s;
    // The smallest positive double. With an exponent, a whole mantissa gets no ".0".
    QTest::newRow("denormal") << 5e-324 << u"5e-324"_s;
}

void TestText::writesDoubles()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QString out;
    json::appendDouble(out, value);
    QCOMPARE(out, expected);
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
