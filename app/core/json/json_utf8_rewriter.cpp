// SPDX-License-Identifier: MIT
#include "app/core/json/json_utf8_rewriter.h"

#include "app/core/json/json_document.h"
#include "app/core/text/text_classes.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json {
namespace {

// Rewrites JSON held as UTF-8 into JSON or CSV text straight from its bytes, without building a
// document. One tokenizer, `walk`, checks the grammar and reports tokens to a visitor. Both
// rewriting functions run it twice over the same input: a first visitor validates and bounds the
// output length, a second writes. Nothing reaches the output until the first pass has succeeded,
// and `needsDocument` hands the input back where this path declines to decide. Tokens are spans
// into the input, which must therefore outlive both passes.
bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a code
    // unit such as 0xFFC3.
    return text::hexValue(char16_t(static_cast<unsigned char>(c)));
}

// The code unit of the four hex digits at `p` (checked by the walk).
char16_t hexUnit(const char* p)
{
    // The first digit is the highest nibble: "00e9" gives 0x00E9.
    return char16_t((hexValue(p[0]) << 12) | (hexValue(p[1]) << 8) | (hexValue(p[2]) << 4) |
                    hexValue(p[3]));
}

// A borrowed range of the input; it owns nothing. For a string it covers the body between the
// quotes, still in its escaped form.
struct Span {
    const char* begin;
    const char* end;
    bool escaped; // a string body holding backslash escapes

    std::string_view view() const { return {begin, size_t(end - begin)}; }
};

struct Number {
    Span text;
    bool isInteger; // a plain integer that fits in 64 bits
    // Meaningful only when isInteger is set; otherwise the value has to be parsed from `text`.
    qint64 integer;
};

// Decimal text of a number that overflowed std::from_chars: tells infinity from zero.
double parseOutOfRange(std::string_view literal)
{
    // Built once and kept. The "C" locale makes the decimal separator a point, whatever locale the
    // process runs in.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // strtod_l reads up to a terminating zero, which a view into the input does not have.
    const std::string copy(literal);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

double parseDouble(std::string_view literal)
{
    // std::from_chars leaves `value` untouched when the number is out of range, so 1e400 and
    // 1e-400 would both read as 0 here. The fallback tells them apart: the first becomes infinity,
    // the second zero.
    double value = 0;
    const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return parseOutOfRange(literal);
    return value;
}

// Walks the document as JsonParser reads it, accepting exactly what it accepts, and tells
// a visitor about every token. A visitor's false ends the walk with `needsDocument`.
template <typename Visitor>
RewriteOutcome walk(QByteArrayView input, Visitor& visitor)
{
    const char* p = input.data();
    const char* const end = p + input.size();
    // The size is the current depth and the top decides which closing bracket is accepted. Keeping
    // it here rather than recursing means deep nesting does not use up the call stack.
    std::vector<bool> stack; // per open container: is an object

    const auto skipSpace = [&] {
        while (p != end && isSpace(*p))
            ++p;
    };
    const auto scanString = [&](Span& span) {
        ++p; // opening quote
        span.begin = p;
        span.escaped = false;
        for (;;) {
            // Stops at a quote, a backslash or a control character. The unsigned cast matters:
            // bytes of non-ASCII characters would be negative as signed char and look like control
            // characters.
            while (p != end && static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\')
                ++p;
            if (p == end || static_cast<unsigned char>(*p) < 0x20)
                return false;
            if (*p == '"')
                break;
            span.escaped = true;
            if (++p == end)
                return false;
            switch (*p) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                ++p;
                break;
            case 'u':
                // `p` is on the 'u', so the letter and its four digits need five bytes.
                if (end - p < 5)
                    return false;
                for (int i = 1; i <= 4; ++i) {
                    if (!text::isHexDigit(char16_t(static_cast<unsigned char>(p[i]))))
                        return false;
                }
                p += 5;
                break;
            default:
                return false;
            }
        }
        span.end = p;
        ++p; // closing quote
        return true;
    };
    // Follows the JSON number grammar and leaves `p` on the first byte after the number. What
    // follows is not checked here; the caller accepts only space, a comma, a closing bracket or
    // the end.
    const auto scanNumber = [&](Number& number) {
        const char* const start = p;
        const bool negative = *p == '-';
        if (negative)
            ++p;
        if (p == end)
            return false;
        const char* const digits = p;
        // A leading zero stands alone. In "01" the number ends after the 0, and the 1 is then
        // refused as text after a complete value.
        if (*p == '0') {
            ++p;
        } else if (*p >= '1' && *p <= '9') {
            while (p != end && isDigit(*p))
                ++p;
        } else {
            return false;
        }
        const char* const digitsEnd = p;
        bool integral = true;
        if (p != end && *p == '.') {
            integral = false;
            ++p;
            if (p == end || !isDigit(*p))
                return false;
            while (p != end && isDigit(*p))
                ++p;
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            integral = false;
            ++p;
            if (p != end && (*p == '+' || *p == '-'))
                ++p;
            if (p == end || !isDigit(*p))
                return false;
            while (p != end && isDigit(*p))
                ++p;
        }
        number.text = {start, p, false};
        // Stays false for a fraction, an exponent or an integer beyond 64 bits; those are handled
        // as doubles.
        number.isInteger = false;
        if (integral) {
            std::uint64_t magnitude = 0;
            bool overflow = false;
            for (const char* d = digits; d != digitsEnd; ++d) {
                const std::uint64_t digit = std::uint64_t(*d - '0');
                // Tests before multiplying, so the product cannot wrap. With magnitude
                // 1844674407370955161 a next digit 5 passes and gives exactly UINT64_MAX, while a
                // 6 lowers the quotient to 1844674407370955160 and counts as overflow.
                if (magnitude > (UINT64_MAX - digit) / 10) {
                    overflow = true;
                    break;
                }
                magnitude = magnitude * 10 + digit;
            }
            // The negative range reaches one further: 9223372036854775808 is allowed after a minus
            // sign, but only 9223372036854775807 without one.
            const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : INT64_MAX;
            if (!overflow && magnitude <= limit) {
                number.isInteger = true;
                // The negation is done in unsigned arithmetic, because the magnitude of the
                // smallest qint64 has no positive qint64 to negate.
                number.integer = qint64(negative ? 0 - magnitude : magnitude);
            }
        }
        return true;
    };
    // Moves `p` only on a match, so the caller can try one word after another. "truex" matches
    // here and is refused by the check after the value.
    const auto literal = [&](std::string_view word) {
        if (size_t(end - p) < word.size() || std::string_view(p, word.size()) != word)
            return false;
        p += word.size();
        return true;
    };
    // After "{" or ",": a member name and its colon.
    const auto memberName = [&]() -> std::optional<RewriteOutcome> {
        Span name{};
        // A trailing comma, as in {"a":1,}, fails here because a name must follow it.
        if (p == end || *p != '"' || !scanString(name))
            return RewriteOutcome::invalid;
        if (!visitor.name(name))
            return RewriteOutcome::needsDocument;
        skipSpace();
        if (p == end || *p != ':')
            return RewriteOutcome::invalid;
        ++p;
        skipSpace();
        // No outcome means success, with `p` on the first byte of the member's value.
        return std::nullopt;
    };

    skipSpace();
    // Each turn reads the start of one value. For [1,{"a":2}] the visitor gets open(1), item(1),
    // number, item(1), open(2), item(2), name, number, close(2), close(1), the digits being
    // depths. A container's own depth is passed, so the root container has depth 1.
    for (;;) {
        if (p == end)
            return RewriteOutcome::invalid;
        const char c = *p;
        if (c == '{' || c == '[') {
            const bool isObject = c == '{';
            ++p;
            skipSpace();
            if (p == end)
                return RewriteOutcome::invalid;
            // An empty container is one event and is never pushed, so a visitor that gets open()
            // also gets at least one item() before close().
            if (*p == (isObject ? '}' : ']')) {
                ++p;
                visitor.emptyContainer(isObject);
            } else {
                stack.push_back(isObject);
                visitor.open(isObject, int(stack.size()));
                visitor.item(true, int(stack.size()));
                if (isObject) {
                    if (const auto failed = memberName())
                        return *failed;
                }
                // The first value inside the container is read next; nothing is complete yet, so
                // the closing loop is skipped.
                continue;
            }
        } else if (c == '"') {
            Span string{};
            if (!scanString(string))
                return RewriteOutcome::invalid;
            visitor.string(string);
        } else if (c == '-' || isDigit(c)) {
            Number number{};
            // A false from number() ends the walk as invalid, whereas a false from name() or
            // close() ends it as needsDocument.
            if (!scanNumber(number) || !visitor.number(number))
                return RewriteOutcome::invalid;
        } else if (literal("true")) {
            visitor.literal("true");
        } else if (literal("false")) {
            visitor.literal("false");
        } else if (literal("null")) {
            visitor.literal("null");
        } else {
            return RewriteOutcome::invalid;
        }

        // A value is complete: close the containers that end after it.
        for (;;) {
            if (stack.empty()) {
                skipSpace();
                // Only white space may follow the root value.
                return p == end ? RewriteOutcome::written : RewriteOutcome::invalid;
            }
            skipSpace();
            if (p == end)
                return RewriteOutcome::invalid;
            const bool isObject = stack.back();
            if (*p == ',') {
                ++p;
                skipSpace();
                visitor.item(false, int(stack.size()));
                if (isObject) {
                    if (const auto failed = memberName())
                        return *failed;
                }
                // Back to the outer loop for the next value. In an array a closing bracket there
                // starts no value, so [1,] is invalid.
                break;
            }
            if (*p == (isObject ? '}' : ']')) {
                ++p;
                // Called before the pop, so the visitor gets the depth of the container being
                // closed, the same number it got in open().
                if (!visitor.close(isObject, int(stack.size())))
                    return RewriteOutcome::needsDocument;
                stack.pop_back();
                // The closed container is itself a complete value in its parent, so the loop goes
                // round again: "]]" closes two levels.
                continue;
            }
            return RewriteOutcome::invalid;
        }
    }
}

// Calls `unit(c)` for every code unit of a string body's content and `pair(bytes)` for
// every character beyond U+FFFF (four bytes of UTF-8, or two escapes decoded to them);
// bytes of other non-ASCII characters come through `raw(bytes)`.
template <typename Unit, typename Raw>
void decodeBody(const Span& body, Unit unit, Raw raw)
{
    // Works only on a body that walk has accepted: the bytes after a backslash are read without
    // checking for the end.
    const char* p = body.begin;
    while (p != body.end) {
        const auto b = static_cast<unsigned char>(*p);
        if (b != '\\') {
            // The length comes from the lead byte alone, so the body has to be well-formed UTF-8:
            // 0xC3 starts two bytes, 0xE2 three, 0xF0 four.
            const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (length == 1)
                unit(char16_t(b));
            else
                raw(std::string_view(p, size_t(length)));
            p += length;
            continue;
        }
        const char e = p[1];
        p += 2;
        switch (e) {
        case 'b':
            unit(u'\b');
            break;
        case 'f':
            unit(u'\f');
            break;
        case 'n':
            unit(u'\n');
            break;
        case 'r':
            unit(u'\r');
            break;
        case 't':
            unit(u'\t');
            break;
        case 'u': {
            const char16_t u = hexUnit(p);
            p += 4;
            if (text::isHighSurrogate(u) && body.end - p >= 6 && p[0] == '\\' && p[1] == 'u' &&
                text::isLowSurrogate(hexUnit(p + 2))) {
                const char32_t c = QChar::surrogateToUcs4(u, hexUnit(p + 2));
                p += 6;
                const char bytes[4] = {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)),
                                       char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
                raw(std::string_view(bytes, 4));
            } else {
                unit(u);
            }
            break;
        }
        default: // quote, backslash, slash
            unit(char16_t(e));
            break;
        }
    }
}

bool needsEscape(char16_t c)
{
    return c < 0x20 || c == u'"' || c == u'\\' || text::isSurrogate(c);
}

// Code units of the escaped form of one code unit, as appendEscaped writes it.
qint64 escapedUnits(char16_t c)
{
    if (!needsEscape(c))
        return 1;
    switch (c) {
    case u'"':
    case u'\\':
    case u'\b':
    case u'\t':
    case u'\n':
    case u'\f':
    case u'\r':
        return 2;
    default:
        return 6;
    }
}

// The first pass: checks every number for a finite value, every object for repeated
// names, and adds up the length of the result in UTF-16 code units (doubles at most
// kMaxDoubleUnits each).
class Checker {
public:
    // Charged in full for each number that is not a 64-bit integer, so units() is an upper bound
    // as soon as the document holds one.
    static constexpr qint64 kMaxDoubleUnits = 25;

    explicit Checker(JsonWriter::Style style)
        : m_indented(style == JsonWriter::Style::indented)
    {
    }

    qint64 units() const { return m_units; }

    void open(bool isObject, int)
    {
        m_units += 1;
        // Marks where this object's names begin in the shared list; names of the enclosing objects
        // lie before that point.
        if (isObject)
            m_nameStarts.push_back(m_names.size());
    }
    void emptyContainer(bool) { m_units += 2; }
    void item(bool first, int depth)
    {
        // A comma unless first, then when indented a line break and two spaces per level: a second
        // item at depth 2 costs 1 + 1 + 4 = 6 units.
        m_units += (first ? 0 : 1) + (m_indented ? 1 + 2 * depth : 0);
    }
    bool close(bool isObject, int depth)
    {
        // The closing bracket sits one level further out than the items: at depth 2 an indented
        // one costs 1 + 1 + 2 = 4 units.
        m_units += 1 + (m_indented ? 1 + 2 * (depth - 1) : 0);
        if (!isObject)
            return true;
        // Inner objects have closed and removed their names by now, so everything from `start` on
        // belongs to this object. Dropping it leaves the enclosing object's names as they were.
        const size_t start = m_nameStarts.back();
        m_nameStarts.pop_back();
        const bool repeated = hasRepeatedName(start);
        m_names.resize(start);
        return !repeated;
    }
    bool name(const Span& name)
    {
        // Names are only collected here and compared when the object closes, so the spans must
        // stay valid until then.
        m_names.push_back(name);
        m_units += stringUnits(name) + (m_indented ? 2 : 1);
        return true;
    }
    void string(const Span& string) { m_units += stringUnits(string); }
    bool number(const Number& number)
    {
        if (number.isInteger) {
            // The grammar allows no leading zeros, so an integer's text is as long as its value
            // written out. The exception is -0: two characters in the input, but the value 0 takes
            // one.
            m_units += number.integer == 0 ? 1 : qint64(number.text.end - number.text.begin);
            return true;
        }
        m_units += kMaxDoubleUnits;
        // The cheap digit count comes first; only a number it cannot clear is really parsed.
        // Infinity makes the number, and with it the document, invalid.
        return mayBeFinite(number.text.view()) || std::isfinite(parseDouble(number.text.view()));
    }
    void literal(std::string_view word) { m_units += qint64(word.size()); }

private:
    // Below 10^308 a number cannot overflow a double: fewer than 308 digits before the
    // point, less the exponent. Only the others are parsed here.
    static bool mayBeFinite(std::string_view literal)
    {
        // A minus sign is counted as a digit, which only makes the test stricter.
        const size_t integerDigits = literal.find_first_of(".eE") == std::string_view::npos
                                         ? literal.size()
                                         : literal.find_first_of(".eE");
        const size_t e = literal.find_first_of("eE");
        if (e == std::string_view::npos)
            return integerDigits <= 308;
        int exponent = 0;
        const char* from = literal.data() + e + 1;
        // std::from_chars does not accept a leading plus sign.
        if (*from == '+')
            ++from;
        const auto result = std::from_chars(from, literal.data() + literal.size(), exponent);
        // For 12.5e3 the sum is 3 + 2 = 5, well below the limit. 1e308 gives 309 and is parsed,
        // although it turns out finite: false here means "parse it", not "refuse it". An exponent
        // too large for int also ends up there.
        return result.ec == std::errc() && integerDigits <= 308 &&
               qint64(exponent) + qint64(integerDigits) < 308;
    }

    static qint64 stringUnits(const Span& body)
    {
        qint64 units = 2; // the quotes
        // Without escapes the body holds nothing that needs escaping on output, so counting
        // characters is enough.
        if (!body.escaped) {
            for (const char* p = body.begin; p != body.end; ++p) {
                const auto b = static_cast<unsigned char>(*p);
                // Continuation bytes have the form 10xxxxxx and add nothing. The two bytes of
                // U+00E9 count as one unit; the four of U+1F600 count as two, the second added on
                // the next line.
                units += (b & 0xC0) != 0x80; // a character
                units += b >= 0xF0;          // beyond U+FFFF: a pair
            }
            return units;
        }
        decodeBody(
            body, [&units](char16_t c) { units += escapedUnits(c); },
            [&units](std::string_view bytes) { units += bytes.size() == 4 ? 2 : 1; });
        return units;
    }

    static QString decoded(const Span& name)
    {
        return name.escaped ? decodeStringBody(QString::fromUtf8(name.view()))
                            : QString::fromUtf8(name.view());
    }

    static bool same(const Span& a, const Span& b)
    {
        if (!a.escaped && !b.escaped)
            return a.view() == b.view();
        return decoded(a) == decoded(b);
    }

    bool hasRepeatedName(size_t start)
    {
        const size_t count = m_names.size() - start;
        // For small objects comparing each pair, at most 496 comparisons for 32 names, avoids
        // decoding names that have no escapes.
        if (count <= 32) {
            for (size_t i = start; i < m_names.size(); ++i) {
                for (size_t k = start; k < i; ++k) {
                    if (same(m_names[i], m_names[k]))
                        return true;
                }
            }
            return false;
        }
        // Many members: sorted decoded names, neighbours compared.
        std::vector<QString> names;
        names.reserve(count);
        for (size_t i = start; i < m_names.size(); ++i)
            names.push_back(decoded(m_names[i]));
        // Sorting brings equal names next to each other, so one pass over the neighbours finds a
        // repeat.
        std::sort(names.begin(), names.end());
        return std::adjacent_find(names.begin(), names.end()) != names.end();
    }

    bool m_indented;
    qint64 m_units = 0;
    std::vector<Span> m_names; // of the objects open now
    // For each open object, innermost last, the index in m_names of its first name.
    std::vector<size_t> m_nameStarts;
};

// One code unit (not a surrogate) as UTF-8.
void putUtf8(text::Utf8Output& out, char16_t c)
{
    // U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC. A surrogate must not get here, as the last
    // branch would encode it like any other unit.
    if (c < 0x80) {
        out.put(char(c));
    } else if (c < 0x800) {
        const char bytes[2] = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        out.put(QByteArrayView(bytes, 2));
    } else {
        const char bytes[3] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)),
                               char(0x80 | (c & 0x3F))};
        out.put(QByteArrayView(bytes, 3));
    }
}

// The second pass: writes every token as JsonWriter would.
class Writer {
public:
    Writer(JsonWriter::Style style, text::Utf8Output& out)
        : m_indented(style == JsonWriter::Style::indented)
        , m_out(out)
    {
    }

    void open(bool isObject, int) { m_out.put(isObject ? '{' : '['); }
    void emptyContainer(bool isObject) { m_out.put(isObject ? "{}" : "[]"); }
    void item(bool first, int depth)
    {
        if (!first)
            m_out.put(',');
        // Line breaks and indentation must match what Checker::item and Checker::close count.
        if (m_indented)
            newLine(depth);
    }
    bool close(bool isObject, int depth)
    {
        if (m_indented)
            newLine(depth - 1);
        m_out.put(isObject ? '}' : ']');
        // Failure of the output is looked at when a container closes; a false ends the walk there.
        return !m_out.failed();
    }
    bool name(const Span& name)
    {
        string(name);
        m_out.put(m_indented ? QByteArrayView(": ") : QByteArrayView(":"));
        return true;
    }
    void string(const Span& body)
    {
        m_out.put('"');
        if (!body.escaped) {
            // Unescaped bodies hold no control character, quote or backslash.
            m_out.put(QByteArrayView(body.begin, body.end - body.begin));
        } else {
            decodeBody(
                body, [this](char16_t c) { putEscaped(c); },
                [this](std::string_view bytes) {
                    m_out.put(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
                });
        }
        m_out.put('"');
    }
    bool number(const Number& number)
    {
        // Formats straight into the output's buffer: kMaxNumberChars are reserved, and commit
        // takes the end of what was actually written.
        char* at = m_out.reserve(kMaxNumberChars);
        m_out.commit(number.isInteger ? formatInteger(at, number.integer)
                                      : formatDouble(at, parseDouble(number.text.view())));
        return true;
    }
    void literal(std::string_view word)
    {
        m_out.put(QByteArrayView(word.data(), qsizetype(word.size())));
    }

private:
    void newLine(int depth)
    {
        const qsizetype spaces = qsizetype(depth) * 2;
        // One byte for the line break and two per level are reserved together, filled in place and
        // committed whole.
        char* at = m_out.reserve(1 + spaces);
        *at = '\n';
        std::memset(at + 1, ' ', size_t(spaces));
        m_out.commit(at + 1 + spaces);
    }

    void putEscaped(char16_t c)
    {
        if (!needsEscape(c)) {
            putUtf8(m_out, c);
            return;
        }
        switch (c) {
        case u'"':
            m_out.put("\\\"");
            break;
        case u'\\':
            m_out.put("\\\\");
            break;
        case u'\b':
            m_out.put("\\b");
            break;
        case u'\t':
            m_out.put("\\t");
            break;
        case u'\n':
            m_out.put("\\n");
            break;
        case u'\f':
            m_out.put("\\f");
            break;
        case u'\r':
            m_out.put("\\r");
            break;
        default: {
            const char escape[6] = {'\\',
                                    'u',
                                    char(text::lowerHexDigit(c >> 12)),
                                    char(text::lowerHexDigit(c >> 8)),
                                    char(text::lowerHexDigit(c >> 4)),
                                    char(text::lowerHexDigit(c))};
            m_out.put(QByteArrayView(escape, 6));
            break;
        }
        }
    }

    bool m_indented;
    // Not owned; the output must outlive the writer.
    text::Utf8Output& m_out;
};

} // namespace

bool unescapeUtf8(QByteArrayView body, text::Utf8Output& out)
{
    // The body with its quotes is a document of one string, read by the same walk.
    struct Probe {
        int strings = 0;
        void open(bool, int) {}
        void emptyContainer(bool) {}
        void item(bool, int) {}
        bool close(bool, int) { return true; }
        bool name(const Span&) { return true; }
        void string(const Span&) { ++strings; }
        bool number(const Number&) { return true; }
        void literal(std::string_view) {}
    };
    QByteArray literal;
    literal.reserve(body.size() + 2);
    // Adding the quotes lets walk apply its string rules. An unescaped quote in the body ends the
    // string early and leaves text behind it, and a lone trailing backslash escapes the added
    // closing quote; both make the walk fail.
    literal.append('"').append(body).append('"');
    Probe probe;
    // Checked before anything is written, so `out` is untouched when the result is false. An empty
    // body passes and writes nothing.
    if (walk(literal, probe) != RewriteOutcome::written || probe.strings != 1 ||
        literal.front() != '"')
        return false;
    // Points into `literal`, inside the added quotes, so the copy has to live until decoding is
    // done.
    const Span span{literal.constData() + 1, literal.constData() + literal.size() - 1,
                    body.contains('\\')};
    decodeBody(
        span,
        [&out](char16_t c) {
            // An unpaired surrogate cannot be UTF-8: U+FFFD, as the encoder writes it.
            putUtf8(out, text::isSurrogate(c) ? char16_t(0xFFFD) : c);
        },
        [&out](std::string_view bytes) {
            out.put(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        });
    return true;
}

RewriteOutcome rewriteUtf8(QByteArrayView input, JsonWriter::Style style, qsizetype maxOutputUnits,
                           text::Utf8Output& out)
{
    // The document parser takes fewer than 2^32 code units; it decides beyond that.
    if (input.size() >= qsizetype(UINT32_MAX))
        return RewriteOutcome::needsDocument;
    Checker checker(style);
    // Every reason to give up is found in this pass or by the length test after it, while `out` is
    // still untouched.
    const RewriteOutcome checked = walk(input, checker);
    if (checked != RewriteOutcome::written)
        return checked;
    // The count may be higher than the real length because doubles are charged at their maximum,
    // so going over the limit is not an error; the document path decides.
    if (checker.units() > maxOutputUnits)
        return RewriteOutcome::needsDocument;
    Writer writer(style, out);
    // The same bytes have just passed the grammar and number checks, so the result is not looked
    // at. Only a failed output can stop this walk early; that shows in `out`, not in the value
    // returned.
    walk(input, writer);
    return RewriteOutcome::written;
}

namespace {

// One code unit's UTF-8; an unpaired surrogate as U+FFFD, as the encoder writes it.
void appendUnit(std::string& out, char16_t c)
{
    // Replaced before the size is chosen, so an unpaired surrogate takes the three-byte branch.
    if (text::isSurrogate(c))
        c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

QString decodedName(const Span& name)
{
    return name.escaped ? decodeStringBody(QString::fromUtf8(name.view()))
                        : QString::fromUtf8(name.view());
}

bool needsCsvQuotes(QStringView field)
{
    for (const QChar c : field) {
        // The same four characters that make CsvRowWriter::writeRecord quote a field.
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    }
    return false;
}

// The member names of the array's objects, in order of first appearance.
class CsvColumns {
public:
    void add(const Span& name)
    {
        QString key = decodedName(name);
        if (!m_index.contains(key)) {
            // The current size is the position the name takes when it is appended below. The key
            // is moved only after the index has its own copy.
            m_index.insert(key, m_names.size());
            m_names.append(std::move(key));
        }
    }
    // Gives -1 for an unknown name, which CsvRowWriter treats as "no column".
    qsizetype find(const Span& name) const { return m_index.value(decodedName(name), -1); }
    const QStringList& names() const { return m_names; }

private:
    QHash<QString, qsizetype> m_index;
    QStringList m_names;
};

// The first pass: what the root is, the columns, and what bounds the table's length.
// Numbers must be finite, as for the document.
class CsvScanner {
public:
    explicit CsvScanner(CsvColumns& columns)
        : m_columns(columns)
        , m_checker(JsonWriter::Style::compact)
    {
    }

    bool rootIsArray() const { return m_rootIsArray; }
    qint64 rows() const { return m_rows; }
    qint64 numbers() const { return m_numbers; }

    void open(bool isObject, int)
    {
        // An empty stack means this container is the root, so the test has to come before the
        // push.
        if (m_stack.empty())
            m_rootIsArray = !isObject;
        m_stack.push_back(isObject);
    }
    void emptyContainer(bool isObject)
    {
        // An empty root gets no open() call, so [] would not be recognized as an array without
        // this.
        if (m_stack.empty())
            m_rootIsArray = !isObject;
    }
    void item(bool, int depth)
    {
        // Counts the elements of the root array, whatever their type, since each gets a record.
        if (depth == 1 && m_rootIsArray)
            ++m_rows;
    }
    bool close(bool, int)
    {
        m_stack.pop_back();
        return true;
    }
    bool name(const Span& name)
    {
        // Only names directly inside an element that is an object become columns. In
        // [{"a":{"b":1}}] "a" is met at depth 2 and added, while "b" at depth 3 belongs to the
        // text of the field.
        if (m_stack.size() == 2 && m_rootIsArray && m_stack[1])
            m_columns.add(name);
        return true;
    }
    void string(const Span&) {}
    bool number(const Number& number)
    {
        ++m_numbers;
        // Only the verdict on the number is used; the length this Checker adds up is ignored.
        return m_checker.number(number);
    }
    void literal(std::string_view) {}

private:
    CsvColumns& m_columns;
    Checker m_checker; // of the numbers
    std::vector<bool> m_stack;
    bool m_rootIsArray = false;
    qint64 m_rows = 0;
    qint64 m_numbers = 0;
};

class ByteArraySink : public text::Utf8Sink {
public:
    bool write(QByteArrayView bytes) override
    {
        m_bytes.append(bytes);
        return true;
    }
    // Leaves the sink empty, so it can collect the next nested value.
    QByteArray take() { return std::exchange(m_bytes, QByteArray()); }

private:
    QByteArray m_bytes;
};

// The second pass: gathers each element's fields, then writes its record. Values that
// are objects or arrays go through the compact writer into a field of their own; one
// holding an object that repeats a name is read back as a document (where the later
// value takes the first place) and written from it.
class CsvRowWriter {
public:
    CsvRowWriter(const CsvColumns& columns, text::Utf8Output& out)
        : m_columns(columns)
        , m_out(out)
        , m_fields(size_t(columns.names().size()))
        , m_nestedOut(m_nestedSink, 4096)
        , m_nested(JsonWriter::Style::compact, m_nestedOut)
    {
    }

    void open(bool isObject, int depth)
    {
        // Pushed first, because inRow() reads the element's entry at index 1.
        m_stack.push_back(isObject);
        // Depth 1 is the root array, 2 an element, 3 and more a container inside one of its
        // fields. m_names follows the same containers only to notice repeated names.
        if (depth >= 3 && inRow()) {
            m_nested.open(isObject, depth);
            m_names.open(isObject, depth);
        }
    }
    void emptyContainer(bool isObject)
    {
        if (!inRow())
            return;
        // An empty container is not on the stack, so size 2 means it is itself the field's value;
        // deeper down it is part of a larger one.
        if (m_stack.size() == 2)
            setField(isObject ? "{}" : "[]");
        else
            m_nested.emptyContainer(isObject);
    }
    void item(bool first, int depth)
    {
        if (depth == 1) {
            // A record is complete only when the next element starts or the root closes, so the
            // previous one is written here.
            if (m_pending)
                writeRecord();
            startRecord();
        } else if (depth >= 3 && inRow()) {
            m_nested.item(first, depth);
        }
    }
    bool close(bool isObject, int depth)
    {
        if (depth >= 3 && inRow()) {
            m_nested.close(isObject, depth);
            // The call stands on the left so that it runs even when the flag is already set;
            // m_names has to drop this object's names at every close.
            m_repeatedName = !m_names.close(isObject, depth) || m_repeatedName;
            if (depth == 3) {
                // Buffered text must reach the sink before it is taken, or the field would lose
                // its end.
                m_nestedOut.flush();
                QByteArray value = m_nestedSink.take();
                // Resets the flag in the same step, so a repeat in this value does not affect the
                // next one.
                if (std::exchange(m_repeatedName, false))
                    value = throughDocument(value);
                setField(std::string_view(value.constData(), size_t(value.size())));
            }
        } else if (depth == 1 && m_pending) {
            // No further item() follows the last element, so its record is written when the root
            // closes.
            writeRecord();
        }
        // Popped last, since inRow() above still needs the stack as it was.
        m_stack.pop_back();
        return !m_out.failed();
    }
    bool name(const Span& name)
    {
        if (m_stack.size() == 2 && inRow()) {
            m_column = m_columns.find(name);
        } else if (inRow()) {
            m_nested.name(name);
            m_names.name(name);
        }
        return true;
    }
    void string(const Span& body)
    {
        // An element that is not an object fills no fields, so its record holds only empty ones.
        if (!inRow())
            return;
        if (m_stack.size() > 2) {
            m_nested.string(body);
            return;
        }
        if (m_column < 0)
            return;
        std::string& field = m_fields[size_t(m_column)];
        if (!body.escaped) {
            field.assign(body.begin, body.end);
            return;
        }
        // When an element repeats a name the field still holds the earlier value. Clearing it
        // first lets the later one replace it, as assign does in the other branches.
        field.clear();
        decodeBody(
            body, [&field](char16_t c) { appendUnit(field, c); },
            [&field](std::string_view bytes) { field.append(bytes); });
    }
    bool number(const Number& number)
    {
        if (!inRow())
            return true;
        // Inside a nested value the number is written as JSON; directly in an element it is the
        // field's text.
        if (m_stack.size() > 2)
            return m_nested.number(number);
        char digits[kMaxNumberChars];
        const char* end = number.isInteger ? formatInteger(digits, number.integer)
                                           : formatDouble(digits, parseDouble(number.text.view()));
        setField(std::string_view(digits, size_t(end - digits)));
        return true;
    }
    void literal(std::string_view word)
    {
        if (!inRow())
            return;
        // A null directly in an element becomes an empty field, the same as a missing member;
        // inside a nested value it is still written as null.
        if (m_stack.size() > 2)
            m_nested.literal(word);
        else
            setField(word == "null" ? std::string_view() : word);
    }

private:
    // Inside an element that is an object.
    bool inRow() const { return m_stack.size() >= 2 && m_stack[1]; }

    // The compact text of a value, parsed and written again by the document.
    static QByteArray throughDocument(const QByteArray& compact)
    {
        const QString source = QString::fromUtf8(compact);
        // {"a":1,"b":2,"a":3} comes back as {"a":3,"b":2}.
        const JsonDocument document = JsonDocument::parse(source);
        QString text;
        JsonWriter writer(text, JsonWriter::Style::compact);
        document.write(writer, text, source.size() + 1);
        ByteArraySink sink;
        text::Utf8Output out(sink, 4096);
        out.putUtf16(text);
        out.flush();
        return sink.take();
    }

    void setField(std::string_view value)
    {
        if (m_column >= 0)
            m_fields[size_t(m_column)].assign(value);
    }

    void startRecord()
    {
        // Clears every column, so a member the element lacks gives an empty field rather than the
        // previous record's value.
        for (std::string& field : m_fields)
            field.clear();
        m_column = -1;
        m_pending = true;
    }

    void writeRecord()
    {
        m_pending = false;
        // The line break goes before each record because the header is written without one; the
        // table therefore ends without a line break.
        m_out.put('\n');
        for (size_t c = 0; c < m_fields.size(); ++c) {
            if (c > 0)
                m_out.put(',');
            const std::string& field = m_fields[c];
            if (field.find_first_of(",\"\n\r") == std::string::npos) {
                m_out.put(QByteArrayView(field.data(), qsizetype(field.size())));
                continue;
            }
            m_out.put('"');
            // A field a"b is written as "a""b". Working byte by byte is enough, as the bytes of a
            // non-ASCII character in UTF-8 never equal a quote.
            for (const char b : field) {
                if (b == '"')
                    m_out.put('"');
                m_out.put(b);
            }
            m_out.put('"');
        }
    }

    const CsvColumns& m_columns;
    text::Utf8Output& m_out;
    // The current record's values as unquoted UTF-8, one for each column and in column order.
    std::vector<std::string> m_fields;
    std::vector<bool> m_stack;
    // The column that the next value at depth 2 goes to; -1 until the record's first name.
    qsizetype m_column = -1;
    bool m_pending = false;
    // The order of these three members matters: members are constructed as declared, and the
    // nested output is given the sink, the nested writer the output.
    ByteArraySink m_nestedSink;
    text::Utf8Output m_nestedOut;
    Writer m_nested;
    Checker m_names{JsonWriter::Style::compact}; // of the objects inside the value
    bool m_repeatedName = false;
};

} // namespace

CsvOutcome writeCsvUtf8(QByteArrayView input, qsizetype maxOutputUnits, text::Utf8Output& out)
{
    if (input.size() >= qsizetype(UINT32_MAX))
        return CsvOutcome::needsDocument;
    CsvColumns columns;
    CsvScanner scanner(columns);
    if (walk(input, scanner) != RewriteOutcome::written)
        return CsvOutcome::invalid;
    // A root that is a string, number or literal also counts as not being an array.
    if (!scanner.rootIsArray())
        return CsvOutcome::notArray;
    // Every value's text, quoted and its quotes doubled, is at most twice its bytes
    // (a double written at most kMaxDoubleUnits from fewer), every name's in the header
    // too; then the separators and a record's empty quotes.
    const double columnCount = double(columns.names().size());
    // For [{"a":1}] this is 2 * 9 + 2 * 25 * 1 + (1 + 1) * (3 * 1 + 1) = 76, far above the three
    // characters written. Per record, each column is allowed a separator and two quotes, plus one
    // line break. Using double keeps the products from overflowing an integer.
    const double bound = 2.0 * double(input.size()) +
                         2.0 * double(Checker::kMaxDoubleUnits) * double(scanner.numbers()) +
                         (double(scanner.rows()) + 1) * (3 * columnCount + 1);
    if (bound > double(maxOutputUnits))
        return CsvOutcome::needsDocument;

    QString header;
    for (qsizetype c = 0; c < columns.names().size(); ++c) {
        const QString& name = columns.names()[c];
        if (c > 0)
            header += u',';
        // Quoted by the same rule as the fields of the records, but on UTF-16, since the names are
        // kept decoded.
        if (!needsCsvQuotes(name)) {
            header += name;
            continue;
        }
        header += u'"';
        for (const QChar c : name) {
            if (c == u'"')
                header += u'"';
            header += c;
        }
        header += u'"';
    }
    out.putUtf16(header);
    // Releases the header text before the second pass.
    header = QString();
    CsvRowWriter writer(columns, out);
    // [{"a":1,"b":null},{"b":"x,y"}] gives the header a,b, then the record 1, with an empty second
    // field, then ,"x,y" with an empty first one.
    walk(input, writer);
    return CsvOutcome::written;
}

} // namespace json
