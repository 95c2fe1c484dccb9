// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/encoding_transforms.h"

#include "app/core/json/json_document.h"
#include "app/core/json/json_writer.h"
#include "app/core/text/base64.h"
#include "app/core/text/text_classes.h"
#include "app/core/text/text_lines.h"
#include "app/core/text/utf8_codec.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

// Appends one or two UTF-16 units: U+1F600 becomes D83D DE00. The caller must already have bounded
// `c` by kMaxCodePoint, as parseNumber does, because the surrogate arithmetic has no meaning above
// it.
void appendCodePoint(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        // Values in the surrogate range become that lone code unit.
        out.append(QChar(char16_t(c)));
    }
}

// Hexadecimal or decimal digits as a number; nothing when the value passes `limit`.
std::optional<char32_t> parseNumber(QStringView digits, int base, char32_t limit)
{
    // The limit is tested after each digit, so `value` is at most `limit` before the next
    // multiplication and 64 bits cannot overflow, however long the digit string is. Hexadecimal
    // 110000 passes 10FFFF on its sixth digit and gives nothing; leading zeros do no harm. Callers
    // pass digits they have already checked against the base.
    std::uint64_t value = 0;
    for (const QChar d : digits) {
        value = value * std::uint64_t(base) + std::uint64_t(text::hexValue(d.unicode()));
        if (value > limit)
            return std::nullopt;
    }
    return char32_t(value);
}

QString base64Encode(const QString& input)
{
    return base64::encodeUtf8Of(input);
}

InstantResult base64Decode(const QString& input)
{
    // Whitespace around the pasted text is dropped before decoding. Two steps can then fail, the
    // Base64 itself and the UTF-8 check on its bytes, and both give the same message, so Base64 of
    // binary data that is not UTF-8 is an error too.
    const QStringView trimmed = text::trimmed(input);
    std::optional<QByteArray> bytes = base64::decode(trimmed);
    std::optional<QString> decoded = bytes ? text::decodeUtf8Strict(*bytes) : std::nullopt;
    return decoded ? InstantResult(*decoded) : InstantResult::failed(u"invalid Base64 input"_s);
}

// The same set that JavaScript's encodeURIComponent leaves alone, so "/" , "&" and a space are
// escaped. Bytes of 0x80 and above fall outside the ranges whether char is signed or not.
bool isUrlUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' ||
           c == ')';
}

QString urlEncode(const QString& input)
{
    // Escapes stand for UTF-8 bytes, not characters: "é" is C3 A9 and becomes "%C3%A9".
    const QByteArray bytes = text::encodeUtf8(input);
    qsizetype kept = 0;
    for (const char b : bytes)
        kept += isUrlUnreserved(b);
    // Sized exactly: a kept byte is one unit, any other three.
    QString out(kept + (bytes.size() - kept) * 3, Qt::Uninitialized);
    // Writes straight into the uninitialized buffer with no bounds check, so this loop must take
    // the same decision for each byte as the counting loop. "a b" counts 2 kept bytes and 1
    // escaped, 2 + 3 = 5 units, for "a%20b".
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (const char b : bytes) {
        if (isUrlUnreserved(b)) {
            *o++ = char16_t(b);
        } else {
            // Taken as unsigned first, since a negative char would carry its sign bits into the
            // shifted value.
            const unsigned v = static_cast<unsigned char>(b);
            *o++ = u'%';
            *o++ = text::upperHexDigit(v >> 4);
            *o++ = text::upperHexDigit(v);
        }
    }
    return out;
}

// Undoes percent escapes only: "+" stays "+", so "a+b%20c" becomes "a+b c". One malformed escape
// fails the whole input instead of being copied through.
InstantResult urlDecode(const QString& input)
{
    static const InstantResult error = InstantResult::failed(u"invalid URL-encoded input"_s);
    bool ascii = true;
    for (const QChar c : input) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Must precede the byte loop, which narrows each unit to a char and would silently cut off the
    // upper bits of a non-ASCII one.
    if (!ascii)
        return error;
    if (!input.contains(u'%'))
        return input;
    QByteArray bytes;
    // Enough for the whole result, because an escape turns three units into one byte and other
    // units give one byte each.
    bytes.reserve(input.size());
    const qsizetype n = input.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = input[i].unicode();
        if (c != u'%') {
            bytes.append(char(c));
            continue;
        }
        // Both digits must lie inside the input. For "%41" n is 3 and i + 2 is 2, so it passes and
        // gives 4 * 16 + 1 = 0x41, "A"; for "%4" n is 2 and the test fails before input[i + 2] is
        // read.
        if (i + 2 >= n || !text::isHexDigit(input[i + 1].unicode()) ||
            !text::isHexDigit(input[i + 2].unicode()))
            return error;
        bytes.append(char(text::hexValue(input[i + 1].unicode()) * 16 +
                          text::hexValue(input[i + 2].unicode())));
        // Skips the two digits; the loop's own step moves past the second one.
        i += 2;
    }
    // Checked once all bytes are in place, since one character may be spread over several escapes,
    // as in "%C3%A9".
    std::optional<QString> text = text::decodeUtf8Strict(bytes);
    return text ? InstantResult(*text) : error;
}

// The entity written in place of a character, or nothing for a character kept as it is.
QStringView htmlEntity(QChar c)
{
    switch (c.unicode()) {
    case u'&':
        return u"&amp;";
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    case u'"':
        return u"&quot;";
    case u'\'':
        return u"&#39;";
    default:
        return {};
    }
}

QString htmlEncode(const QString& input)
{
    // Sized exactly: a text full of quotes (CSV, HTML) would otherwise outgrow a guess
    // and be copied as it grows.
    qsizetype size = input.size();
    for (const QChar c : input) {
        // An entity takes the place of one unit, so the growth is its length less one: "<b>" is 3
        // + 3 + 3 = 9 units, "&lt;b&gt;".
        if (const QStringView entity = htmlEntity(c); !entity.isEmpty())
            size += entity.size() - 1;
    }
    QString out;
    out.reserve(size);
    for (const QChar c : input) {
        if (const QStringView entity = htmlEntity(c); !entity.isEmpty())
            out.append(entity);
        else
            out.append(c);
    }
    return out;
}

// Replaces every numeric reference "&#" [xX]? digits ";" of one base; a number beyond
// U+10FFFF (or beyond 64 bits) stays as written.
QString replaceNumericReferences(const QString& input, bool hex)
{
    const QStringView text(input);
    const qsizetype n = text.size();
    QString out;
    // Everything before `copied` has already been handled in `out`. For "A&#66;C" the match starts
    // at 1 and its ";" is at 5: "A" and "B" are appended, `copied` becomes 6, and the tail "C"
    // follows after the loop.
    qsizetype copied = 0;
    for (qsizetype amp = text.indexOf(u"&#"); amp >= 0; amp = text.indexOf(u"&#", amp + 1)) {
        qsizetype i = amp + 2;
        if (hex) {
            if (i >= n || (text[i] != u'x' && text[i] != u'X'))
                continue;
            ++i;
        }
        const qsizetype digitsStart = i;
        while (i < n &&
               (hex ? text::isHexDigit(text[i].unicode()) : text::isAsciiDigit(text[i].unicode())))
            ++i;
        // No digits, or no closing ";", leaves the text as written. This is also how the decimal
        // pass steps over "&#x41;": it finds no decimal digit at the "x".
        if (i == digitsStart || i >= n || text[i] != u';')
            continue;
        const auto value =
            parseNumber(text.sliced(digitsStart, i - digitsStart), hex ? 16 : 10, kMaxCodePoint);
        if (!value)
            continue;
        // A null `out` means that nothing has been replaced yet. Reserving at the first match ends
        // that state, so input without references is returned without building a copy.
        if (out.isNull())
            out.reserve(n);
        out.append(text.sliced(copied, amp - copied));
        appendCodePoint(out, *value);
        copied = i + 1;
        // Now on the ";", so the next search starts behind the reference and does not rescan what
        // was consumed.
        amp = i;
    }
    if (out.isNull())
        return input;
    out.append(text.sliced(copied));
    return out;
}

QString htmlDecode(const QString& input)
{
    QString text = replaceNumericReferences(input, false);
    text = replaceNumericReferences(text, true);
    // The named entities below all begin with "&", so without one the six replacements are
    // skipped. Their names match case-sensitively and need the ";"; an unknown name stays in the
    // text.
    if (!text.contains(u'&'))
        return text;
    text.replace(u"&lt;"_s, u"<"_s);
    text.replace(u"&gt;"_s, u">"_s);
    text.replace(u"&quot;"_s, u"\""_s);
    text.replace(u"&apos;"_s, u"'"_s);
    // Becomes the no-break space U+00A0, which does not compare equal to an ordinary space.
    text.replace(u"&nbsp;"_s, QString(QChar(0x00A0)));
    // Last, so that "&amp;lt;" decodes to "&lt;" and not to "<".
    text.replace(u"&amp;"_s, u"&"_s);
    return text;
}

QString jsonEscape(const QString& input)
{
    QString out;
    // An eighth extra is a guess at the room for escapes; the string still grows if there are
    // more.
    out.reserve(input.size() + input.size() / 8);
    json::appendEscaped(out, input);
    return out;
}

InstantResult jsonUnescape(const QString& input)
{
    // Accepts the text with or without its surrounding quotes, adding them when absent so the JSON
    // parser does the unescaping. The length test keeps a lone quote from counting as both ends.
    // An unescaped quote inside, as in a"b, ends the literal early and makes the document invalid.
    const bool quoted = input.size() >= 2 && input.front() == u'"' && input.back() == u'"';
    const QString literal = quoted ? input : u'"' + input + u'"';
    const json::JsonDocument document = json::JsonDocument::parse(literal);
    if (!document.isValid() || document.type(document.root()) != json::NodeType::string)
        return InstantResult::failed(kInvalidJsonString.toString());
    return document.stringValue(document.root());
}

QString unicodeEscape(const QString& input)
{
    // Sized exactly up front: each escape is six units, and growing by doubling would
    // touch several times the memory of the result on text that is mostly escapes.
    const auto escapes =
        std::count_if(input.begin(), input.end(), [](QChar c) { return c.unicode() >= 0x80; });
    QString out;
    // One unit becomes six, hence five more for each escape. Escapes are per UTF-16 unit, so a
    // character above U+FFFF is written as two, one for each surrogate.
    out.reserve(input.size() + 5 * escapes);
    for (const QChar c : input) {
        if (c.unicode() < 0x80)
            out.append(c);
        else
            json::appendUnicodeEscape(out, c.unicode());
    }
    return out;
}

// Step one of Unicode Unescape: \u{hex}. Nothing when a code point is out of range.
std::optional<QString> replaceBracedEscapes(const QString& input)
{
    const QStringView text(input);
    const qsizetype n = text.size();
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(u"\\u{"); at >= 0; at = text.indexOf(u"\\u{", at + 1)) {
        qsizetype i = at + 3;
        while (i < n && text::isHexDigit(text[i].unicode()))
            ++i;
        if (i == at + 3 || i >= n || text[i] != u'}')
            continue;
        const auto value = parseNumber(text.sliced(at + 3, i - at - 3), 16, kMaxCodePoint);
        if (!value)
            return std::nullopt;
        if (out.isNull())
            out.reserve(n);
        out.append(text.sliced(copied, at - copied));
        appendCodePoint(out, *value);
        copied = i + 1;
        at = i;
    }
    if (out.isNull())
        return input;
    out.append(text.sliced(copied));
    return out;
}

InstantResult unicodeUnescape(const QString& input)
{
    const std::optional<QString> braced = replaceBracedEscapes(input);
    if (!braced)
        return InstantResult::failed(u"invalid Unicode escape"_s);
    // A view into `braced`, which must therefore stay alive and unchanged until the last append.
    const QStringView text(*braced);
    const qsizetype n = text.size();
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(u"\\u"); at >= 0; at = text.indexOf(u"\\u", at + 1)) {
        // An escape needs six units. If they do not fit here, they fit at no later position
        // either, so the search ends.
        if (at + 6 > n)
            break;
        bool hex = true;
        for (qsizetype k = at + 2; k < at + 6; ++k)
            hex = hex && text::isHexDigit(text[k].unicode());
        if (!hex)
            continue;
        if (out.isNull())
            out.reserve(n);
        out.append(text.sliced(copied, at - copied));
        char16_t unit = 0;
        for (qsizetype k = at + 2; k < at + 6; ++k)
            unit = char16_t(unit * 16 + text::hexValue(text[k].unicode()));
        out.append(QChar(unit));
        copied = at + 6;
        // The last digit; the search goes on at `copied`.
        at = at + 5;
    }
    if (out.isNull())
        return *braced;
    out.append(text.sliced(copied));
    return out;
}

} // namespace

const QList<TransformDefinition>& encodingTransforms()
{
    using C = TransformCategory;
    // Initialized on the first call, once even if threads race for it, and kept until the program
    // ends, so callers may hold on to the reference.
    static const QList<TransformDefinition> transforms{
        TransformDefinition::instant(u"encoding.base64_encode"_s, u"Base64 Encode"_s,
                                     u"Encode text to Base64"_s, C::encoding,
                                     {u"base64"_s, u"encode"_s, u"b64"_s}, base64Encode),
        TransformDefinition::instantChecked(u"encoding.base64_decode"_s, u"Base64 Decode"_s,
                                            u"Decode Base64 text back to plain text"_s, C::encoding,
                                            {u"base64"_s, u"decode"_s, u"b64"_s}, base64Decode),
        TransformDefinition::instant(u"encoding.url_encode"_s, u"URL Encode"_s,
                                     u"Percent-encode text for safe use in a URL"_s, C::encoding,
                                     {u"url"_s, u"percent"_s, u"encode"_s, u"uri"_s, u"escape"_s},
                                     urlEncode),
        TransformDefinition::instantChecked(
            u"encoding.url_decode"_s, u"URL Decode"_s,
            u"Decode percent-encoded URL text back to plain text"_s, C::encoding,
            {u"url"_s, u"percent"_s, u"decode"_s, u"uri"_s, u"unescape"_s}, urlDecode),
        TransformDefinition::instant(
            u"encoding.html_encode"_s, u"HTML Entity Encode"_s,
            u"Escape &, <, >, \" and ' as HTML entities"_s, C::encoding,
            {u"html"_s, u"entity"_s, u"encode"_s, u"escape"_s, u"ampersand"_s}, htmlEncode),
        TransformDefinition::instant(
            u"encoding.html_decode"_s, u"HTML Entity Decode"_s,
            u"Decode HTML entities back to plain characters"_s, C::encoding,
            {u"html"_s, u"entity"_s, u"decode"_s, u"unescape"_s}, htmlDecode),
        TransformDefinition::instant(
            u"encoding.json_escape"_s, u"JSON String Escape"_s,
            u"Escape text for use inside a JSON string (no surrounding quotes)"_s, C::encoding,
            {u"json"_s, u"escape"_s, u"string"_s, u"quote"_s}, jsonEscape),
        TransformDefinition::instantChecked(
            u"encoding.json_unescape"_s, u"JSON String Unescape"_s,
            u"Decode a JSON-escaped string back to plain text"_s, C::encoding,
            {u"json"_s, u"unescape"_s, u"string"_s, u"decode"_s}, jsonUnescape),
        TransformDefinition::instant(
            u"encoding.unicode_escape"_s, u"Unicode Escape"_s,
            u"Escape non-ASCII characters as \\uXXXX sequences"_s, C::encoding,
            {u"unicode"_s, u"escape"_s, u"\\u"_s, u"codepoint"_s}, unicodeEscape),
        TransformDefinition::instantChecked(
            u"encoding.unicode_unescape"_s, u"Unicode Unescape"_s,
            u"Convert \\uXXXX (and \\u{...}) sequences back to characters"_s, C::encoding,
            {u"unicode"_s, u"unescape"_s, u"\\u"_s, u"decode"_s}, unicodeUnescape),
    };
    return transforms;
}
