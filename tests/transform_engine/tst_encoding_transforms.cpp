// SPDX-License-Identifier: MIT
#include "tests/support/builtin_transforms.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the built-in encoding transforms by id through applyTransform: Base64, URL, HTML, JSON
// string and Unicode escapes, in both directions. A table of single cases fixes the exact output,
// including which malformed inputs give an error text and which are passed through unchanged. A
// second test encodes and decodes random texts and expects the same text back. Lone surrogates run
// through both, because the formats that pass through UTF-8 cannot carry them and the others can.
class TestEncodingTransforms : public QObject {
    Q_OBJECT

private slots:
    void transforms_data();
    void transforms();
    void roundTrips_data();
    void roundTrips();
};

namespace {

// Each decoder that can fail has one fixed text that replaces the entire result. HTML decoding has
// none, since it leaves what it cannot read as it is.
const QString kBase64Error = u"[Error: invalid Base64 input]"_s;
const QString kUrlError = u"[Error: invalid URL-encoded input]"_s;
const QString kJsonError = u"[Error: invalid JSON string]"_s;
const QString kUnicodeError = u"[Error: invalid Unicode escape]"_s;

} // namespace

void TestEncodingTransforms::transforms_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("base64 of UTF-8")
        << u"encoding.base64_encode"_s << u"héllo 😀"_s << u"aMOpbGxvIPCfmIA="_s;
    QTest::newRow("base64 of nothing") << u"encoding.base64_encode"_s << QString() << QString();
    // UTF-8 has no form for half a pair, so it is replaced by U+FFFD, whose bytes EF BF BD encode
    // to "77+9".
    QTest::newRow("base64 writes a lone surrogate as U+FFFD")
        << u"encoding.base64_encode"_s << QString(u"\xD800"_s) << u"77+9"_s;
    // White space is dropped at the ends only. The wrapped value further down has a line break
    // inside and is refused.
    QTest::newRow("base64 decode trims")
        << u"encoding.base64_decode"_s << u"  aMOpbGxvIPCfmIA=\n"_s << u"héllo 😀"_s;
    QTest::newRow("base64 decode of white space is empty")
        << u"encoding.base64_decode"_s << u" \n"_s << QString();
    // "-" stands for "+" here. The next row mixes "+" and "_" in one value, so the decoder cannot
    // pick a single alphabet for the whole text.
    QTest::newRow("base64 decode accepts the URL-safe alphabet")
        << u"encoding.base64_decode"_s << u"fn5-Pw=="_s << u"~~~?"_s;
    QTest::newRow("both alphabets may mix in one value")
        << u"encoding.base64_decode"_s << u"fn5+w6k_fg=="_s << u"~~~é?~"_s;
    QTest::newRow("base64 decode rejects a wrapped value")
        << u"encoding.base64_decode"_s << u"aMOpbGxv\nIPCfmIA="_s << kBase64Error;
    // "YQ==" would be valid. The decoder must not fill in padding that was left out.
    QTest::newRow("base64 decode rejects missing padding")
        << u"encoding.base64_decode"_s << u"YQ"_s << kBase64Error;
    QTest::newRow("base64 decode rejects misplaced padding")
        << u"encoding.base64_decode"_s << u"Y=Q="_s << kBase64Error;
    QTest::newRow("base64 decode rejects three padding characters")
        << u"encoding.base64_decode"_s << u"Y==="_s << kBase64Error;
    QTest::newRow("base64 decode rejects bytes that are not UTF-8")
        << u"encoding.base64_decode"_s << u"iVBORw0KGgo="_s << kBase64Error;
    // The first four characters are the bytes EF BB BF. The mark must come out as U+FEFF, so a
    // decoder that skips it silently would fail.
    QTest::newRow("base64 decode keeps a byte-order mark")
        << u"encoding.base64_decode"_s << u"77u/YQ=="_s << u"\ufeffa"_s;

    // The composed letter gives C3 A9, while the next row's "e" plus accent gives e%CC%81. The
    // text must not be normalized before encoding.
    QTest::newRow("URL encode, composed é")
        << u"encoding.url_encode"_s << u"a b&c/\u00e9"_s << u"a%20b%26c%2F%C3%A9"_s;
    QTest::newRow("URL encode, decomposed é")
        << u"encoding.url_encode"_s << u"a b&c/e\u0301"_s << u"a%20b%26c%2Fe%CC%81"_s;
    // These are the marks that JavaScript's encodeURIComponent also leaves alone.
    QTest::newRow("URL encode keeps the unreserved marks")
        << u"encoding.url_encode"_s << u"-_.!~*'()"_s << u"-_.!~*'()"_s;
    // Plus means a space only in form data, so it stays a plus here.
    QTest::newRow("URL decode keeps plus") << u"encoding.url_decode"_s << u"a+b"_s << u"a+b"_s;
    QTest::newRow("URL decode, either hex case")
        << u"encoding.url_decode"_s << u"%c3%A9%2f"_s << u"\u00e9/"_s;
    QTest::newRow("URL decode of a trailing percent")
        << u"encoding.url_decode"_s << u"100%"_s << kUrlError;
    QTest::newRow("URL decode of raw non-ASCII")
        << u"encoding.url_decode"_s << u"naïve"_s << kUrlError;
    QTest::newRow("URL decode of bytes that are not UTF-8")
        << u"encoding.url_decode"_s << u"%FF"_s << kUrlError;
    // These three bytes would spell U+D800, which UTF-8 forbids, so a decoder that only follows
    // the bit pattern would wrongly accept them.
    QTest::newRow("URL decode of an encoded surrogate")
        << u"encoding.url_decode"_s << u"%ED%A0%80"_s << kUrlError;

    QTest::newRow("HTML encode") << u"encoding.html_encode"_s << u"<a href='x'>"_s
                                 << u"&lt;a href=&#39;x&#39;&gt;"_s;
    // If the ampersand were replaced last, the one in a fresh &quot; would be escaped again and
    // become &amp;quot;.
    QTest::newRow("HTML encode escapes the ampersand first")
        << u"encoding.html_encode"_s << u"&lt; \"q\""_s << u"&amp;lt; &quot;q&quot;"_s;
    QTest::newRow("HTML decode of numeric references")
        << u"encoding.html_decode"_s << u"&#65;&#x42;&#X1F600;"_s << u"AB😀"_s;
    QTest::newRow("HTML decode knows few names, case-sensitively")
        << u"encoding.html_decode"_s << u"&copy; &LT; &lt;&gt;&quot;&apos;&nbsp;"_s
        << u"&copy; &LT; <>\"'\u00a0"_s;
    // Replacing &amp; last turns &amp;lt; into &lt; and stops there. Done earlier, the new &lt;
    // would be decoded a second time into "<".
    QTest::newRow("HTML decode replaces &amp; last")
        << u"encoding.html_decode"_s << u"&amp;lt; &amp;amp;"_s << u"&lt; &amp;"_s;
    // 1114112 is 0x110000, one past the last code point. The third number exceeds 64 bits, so it
    // must not wrap around into a valid one.
    QTest::newRow("HTML decode leaves references past U+10FFFF")
        << u"encoding.html_decode"_s << u"&#1114112; &#x110000; &#99999999999999999999;"_s
        << u"&#1114112; &#x110000; &#99999999999999999999;"_s;
    // 55357 is 0xD83D, the first half of a pair. It is kept as a single unit and not replaced by
    // U+FFFD.
    QTest::newRow("HTML decode of a surrogate reference gives the lone unit")
        << u"encoding.html_decode"_s << u"&#55357;"_s << QString(u"\xD83D"_s);
    // &#38; gives "&", which together with the following text looks like &#65;. That must stay as
    // text and not turn into "A".
    QTest::newRow("HTML decode does not rescan its output")
        << u"encoding.html_decode"_s << u"&#38;#65;"_s << u"&#65;"_s;

    // Only the quote, the backslash and control characters below U+0020 are escaped; the slash, é
    // and U+007F pass through.
    QTest::newRow("JSON escape") << u"encoding.json_escape"_s << u"a\t\"b\\/é\n\u0001\u007f"_s
                                 << u"a\\t\\\"b\\\\/é\\n\\u0001\u007f"_s;
    QTest::newRow("JSON escape writes lone surrogates as escapes") << u"encoding.json_escape"_s
                                                                   << QString(u"\xDBFF"
                                                                              "x😀"_s)
                                                                   << u"\\udbffx😀"_s;
    QTest::newRow("JSON unescape without quotes")
        << u"encoding.json_unescape"_s << u"a\\tb\\u00e9\\/"_s << u"a\tbé/"_s;
    QTest::newRow("JSON unescape with quotes")
        << u"encoding.json_unescape"_s << u"\"a\\tb\\u00e9\\/\""_s << u"a\tbé/"_s;
    QTest::newRow("JSON unescape of a lone surrogate escape")
        << u"encoding.json_unescape"_s << u"\\ud83d"_s << QString(u"\xD83D"_s);
    QTest::newRow("JSON unescape rejects an inner quote")
        << u"encoding.json_unescape"_s << u"a\"b"_s << kJsonError;
    QTest::newRow("JSON unescape rejects an unknown escape")
        << u"encoding.json_unescape"_s << u"\\x41"_s << kJsonError;
    QTest::newRow("JSON unescape rejects raw line breaks")
        << u"encoding.json_unescape"_s << u"a\nb"_s << kJsonError;
    // A lone quote is not an enclosing pair. Stripping a first and last quote without looking at
    // the length would use the same character twice.
    QTest::newRow("JSON unescape of one quote")
        << u"encoding.json_unescape"_s << u"\""_s << kJsonError;

    QTest::newRow("unicode escape leaves ASCII")
        << u"encoding.unicode_escape"_s << u"plain ~ text"_s << u"plain ~ text"_s;
    QTest::newRow("unicode escape writes each code unit")
        << u"encoding.unicode_escape"_s << u"é😀"_s << u"\\u00e9\\ud83d\\ude00"_s;
    QTest::newRow("unicode unescape of braces")
        << u"encoding.unicode_unescape"_s << u"\\u{1F600}!"_s << u"😀!"_s;
    QTest::newRow("unicode unescape joins surrogate escapes")
        << u"encoding.unicode_unescape"_s << u"\\ud83d\\ude00 \\u00E9"_s << u"😀 é"_s;
    // Incomplete sequences are kept as text and are no error, unlike a complete one whose value is
    // too large, which fails the whole input below.
    QTest::newRow("unicode unescape leaves partial sequences")
        << u"encoding.unicode_unescape"_s << u"\\u12 \\u{41 \\u{} \\uXYZW"_s
        << u"\\u12 \\u{41 \\u{} \\uXYZW"_s;
    // The input holds two backslashes before u0041. They are not read as a pair: the first stays,
    // and the second starts an escape that gives "A".
    QTest::newRow("a doubled backslash is not an escape of it")
        << u"encoding.unicode_unescape"_s << u"\\\\u0041"_s << u"\\A"_s;
    QTest::newRow("unicode unescape beyond U+10FFFF fails")
        << u"encoding.unicode_unescape"_s << u"ok \\u{110000}"_s << kUnicodeError;
    QTest::newRow("unicode unescape of a huge number fails")
        << u"encoding.unicode_unescape"_s << u"\\u{FFFFFFFFFFFFFFFFFFFF}"_s << kUnicodeError;
    // Twenty digits, but the value is only 0x41, so the range check has to look at the value and
    // not at the number of digits.
    QTest::newRow("leading zeros do not make a number too long")
        << u"encoding.unicode_unescape"_s << u"\\u{00000000000000000041}"_s << u"A"_s;
}

void TestEncodingTransforms::transforms()
{
    QFETCH(QString, id);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(applyTransform(id, input), expected);
}

void TestEncodingTransforms::roundTrips_data()
{
    QTest::addColumn<QString>("encode");
    QTest::addColumn<QString>("decode");
    // True for Base64 and URL encoding, which go through UTF-8 and would replace or refuse a lone
    // surrogate. HTML and JSON have to bring it back unchanged.
    QTest::addColumn<bool>("validUtf16Only");
    QTest::newRow("base64") << u"encoding.base64_encode"_s << u"encoding.base64_decode"_s << true;
    QTest::newRow("url") << u"encoding.url_encode"_s << u"encoding.url_decode"_s << true;
    QTest::newRow("html") << u"encoding.html_encode"_s << u"encoding.html_decode"_s << false;
    QTest::newRow("json") << u"encoding.json_escape"_s << u"encoding.json_unescape"_s << false;
}

void TestEncodingTransforms::roundTrips()
{
    QFETCH(QString, encode);
    QFETCH(QString, decode);
    QFETCH(bool, validUtf16Only);
    // Random texts over an alphabet that hits every escaping rule.
    const QString alphabet = u"aZ09 &<>\"'\\/%+=-_.~\t\n\r\u0000\u0001\u007fé€😀\u00a0\u2028"_s;
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 300; ++round) {
        QString text;
        // The length runs from 0 to 39, so empty texts are tried as well.
        const int length = random.bounded(40);
        // Picks single UTF-16 units, so the two halves of the emoji in the alphabet can turn up
        // apart or in the wrong order.
        for (int i = 0; i < length; ++i)
            text.append(alphabet[random.bounded(int(alphabet.size()))]);
        // About one text in four gets an extra unit from D800 to DFFF at the end, usually a lone
        // surrogate.
        if (!validUtf16Only && random.bounded(4) == 0)
            text.append(QChar(0xD800 + random.bounded(0x800)));
        // The emoji halves can still make a text invalid for the UTF-8 based formats. Such rounds
        // are skipped, so fewer than 300 texts are compared there.
        if (validUtf16Only && !text.isValidUtf16())
            continue;
        QCOMPARE(applyTransform(decode, applyTransform(encode, text)), text);
    }
}

QTEST_GUILESS_MAIN(TestEncodingTransforms)
#include "tst_encoding_transforms.moc"
