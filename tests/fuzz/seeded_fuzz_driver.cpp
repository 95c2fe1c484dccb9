// SPDX-License-Identifier: MIT
// Runs the fuzz target on deterministic random texts built from fragments that exercise
// every transform's syntax, for builds without libFuzzer. QUELLOR_FUZZ_RUNS sets the count.

#include "tests/fuzz/instant_transform_checks.h"

#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A random valid JSON document, so that the JSON transforms get past parsing.
void appendRandomJson(QString& out, QRandomGenerator& random, int depth)
{
    // Each entry carries its own quotes and escapes, so it goes into the document as it stands,
    // both as a value and as a member name. With eight to draw from, an object of up to four
    // members sometimes repeats a name.
    static const QStringList strings{u"\"a\""_s,       u"\"\\u00e9\\n\""_s, u"\"\\ud83d\\ude00\""_s,
                                     u"\"\\ud800\""_s, u"\"é😀\""_s,         u"\"x,y\""_s,
                                     u"\"\""_s,        u"\"q\\\"\""_s};
    // Different spellings of numbers sit beside the plain ones: 1e2, 1.50 and -0 show whether a
    // transform rewrites a number, and 9223372036854775808 is one more than a signed 64-bit
    // integer holds.
    static const QStringList scalars{u"0"_s,    u"-0"_s,   u"1e2"_s,
                                     u"1.50"_s, u"1e21"_s, u"-7e-9"_s,
                                     u"true"_s, u"null"_s, u"9223372036854775808"_s};
    // Kinds 0 and 1 recurse, 2 and 3 do not. From depth 6 on only 2 or 3 can be drawn, so the
    // recursion ends and containers nest at most six deep.
    const int kind = depth > 5 ? 2 + random.bounded(2) : random.bounded(4);
    // Gives 0 to 4 children, so empty containers occur. It is drawn for strings and scalars too;
    // moving it into the container branches would change every later document of the same seed.
    const int count = random.bounded(5);
    if (kind == 0) {
        out += u'{';
        for (int i = 0; i < count; ++i) {
            // The comma goes in front of every member but the first, which leaves no trailing
            // comma to make the document invalid.
            if (i > 0)
                out += u',';
            out += strings[random.bounded(int(strings.size()))] + u" : "_s;
            appendRandomJson(out, random, depth + 1);
        }
        out += u'}';
    } else if (kind == 1) {
        // The space here and the line break after each comma are white space between tokens, which
        // gives minify something to remove even in an empty array.
        out += u"[ "_s;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out += u",\n"_s;
            appendRandomJson(out, random, depth + 1);
        }
        out += u']';
    } else if (kind == 2) {
        out += strings[random.bounded(int(strings.size()))];
    } else {
        out += scalars[random.bounded(int(scalars.size()))];
    }
}

} // namespace

// Every fourth run checks a valid JSON document, the others a random mix of fragments. A violation
// aborts inside the check, so the closing line is printed only when all runs held.
int main()
{
    // Many entries are one half of a construct, so joining them at random gives unbalanced and
    // nested syntax. The last four are built from code units: when 0xD800 happens to be followed
    // by 0xDC00, the two form one valid character, otherwise they stay lone surrogates.
    const QStringList fragments{u"{"_s,
                                u"}"_s,
                                u"["_s,
                                u"]"_s,
                                u"\""_s,
                                u":"_s,
                                u","_s,
                                u"1e2"_s,
                                u"-0.5"_s,
                                u"true"_s,
                                u"null"_s,
                                u"\\u00e9"_s,
                                u"\\ud800"_s,
                                u"\\u{1F600}"_s,
                                u"\\u{110000}"_s,
                                u"\\"_s,
                                u"&#65;"_s,
                                u"&#x1F600;"_s,
                                u"&amp;"_s,
                                u"&lt;"_s,
                                u"%"_s,
                                u"%C3%A9"_s,
                                u"%ZZ"_s,
                                u"+"_s,
                                u"="_s,
                                u"QUJD"_s,
                                u"*"_s,
                                u"**"_s,
                                u"_"_s,
                                u"__"_s,
                                u"~~"_s,
                                u"`"_s,
                                u"# "_s,
                                u"###### "_s,
                                u"```"_s,
                                u"~~~"_s,
                                u"> "_s,
                                u"!["_s,
                                u"]("_s,
                                u")"_s,
                                u"]["_s,
                                u"<http://"_s,
                                u"<"_s,
                                u">"_s,
                                u"http://a.b/c"_s,
                                u"www."_s,
                                u"@"_s,
                                u"a.b@c.de"_s,
                                u"\n"_s,
                                u"\r\n"_s,
                                u"\r"_s,
                                u"\t"_s,
                                u" "_s,
                                u"  "_s,
                                u"\u00a0"_s,
                                u"\u2028"_s,
                                u"\u0085"_s,
                                u"\ufeff"_s,
                                u"word"_s,
                                u"Word"_s,
                                u"WORD"_s,
                                u"getX"_s,
                                u"HTMLParser"_s,
                                u"of"_s,
                                u"the"_s,
                                u". "_s,
                                u"? "_s,
                                u"1. "_s,
                                u"42) "_s,
                                u"é"_s,
                                u"e\u0301"_s,
                                u"ß"_s,
                                u"Σ"_s,
                                u"İ"_s,
                                u"ǅ"_s,
                                u"ﬁ"_s,
                                u"😀"_s,
                                u"中文"_s,
                                u"'"_s,
                                u"’"_s,
                                u"0x1F"_s,
                                u"1000"_s,
                                QString(QChar(0xD800)),
                                QString(QChar(0xDC00)),
                                QString(QChar(0)),
                                QString(QChar(0x1F))};
    // Unset means 20000 runs. A value that atoi() reads as 0 means none.
    const char* runsText = std::getenv("QUELLOR_FUZZ_RUNS");
    const int runs = runsText ? std::atoi(runsText) : 20000;
    // The fixed seed makes run N get the same text on every start, so a failure repeats. Adding or
    // removing a draw anywhere shifts all the texts after it.
    QRandomGenerator random(0x5eed2026);
    for (int run = 0; run < runs; ++run) {
        QString text;
        if (run % 4 == 0) {
            appendRandomJson(text, random, 0);
            checkInstantTransforms(text);
            continue;
        }
        // Multiples of 20 have already gone to the JSON branch, so the long texts of up to 599
        // pieces come at runs 10, 30, 50 and so on. Zero pieces is possible and checks the empty
        // text.
        const int pieces = random.bounded(run % 10 == 0 ? 600 : 60);
        for (int i = 0; i < pieces; ++i)
            text += fragments[random.bounded(int(fragments.size()))];
        checkInstantTransforms(text);
        // The same run again through the byte decoders the fuzzer uses.
        const QByteArray utf8 = text.toUtf8();
        // textFromFuzzBytes() picks its decoder from this first byte. Run 5 gives 2, raw UTF-16:
        // the UTF-8 bytes of "12", 0x31 and 0x32, become the single unit 0x3231, and an odd last
        // byte is dropped.
        QByteArray bytes(1, char(run % 3));
        bytes += utf8;
        checkInstantTransforms(textFromFuzzBytes(
            reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size())));
    }
    std::printf("%d seeded runs passed\n", runs);
    return 0;
}
