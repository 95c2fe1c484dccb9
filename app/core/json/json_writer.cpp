// SPDX-License-Identifier: MIT
#include "app/core/json/json_writer.h"

#include "app/core/text/text_classes.h"
#include "app/core/text/text_lines.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace json {

namespace {

// Turns values into JSON text in a QString: free functions escape strings and lay out numbers, and
// a writer adds commas, colons, line breaks and indentation around them. Values and keys pass
// through beforeValue(), which picks the separator from two pieces of state: a flag per open
// container and a flag saying that a key was just written. Nothing checks the order of calls, so
// the caller must pair begin with end and follow each key with one value.
bool needsEscape(char16_t c)
{
    return c < 0x20 || c == u'"' || c == u'\\' || text::isSurrogate(c);
}

// Grows the string once and then fills it in place, one UTF-16 unit per byte, which is correct
// only because the number formatters emit plain ASCII.
void appendAscii(QString& out, const char* begin, const char* end)
{
    const qsizetype at = out.size();
    out.resize(at + (end - begin));
    QChar* dst = out.data() + at;
    for (const char* p = begin; p != end; ++p)
        *dst++ = QChar(char16_t(*p));
}

} // namespace

void appendUnicodeEscape(QString& out, char16_t c)
{
    const char16_t escape[6] = {u'\\',
                                u'u',
                                text::lowerHexDigit(c >> 12),
                                text::lowerHexDigit(c >> 8),
                                text::lowerHexDigit(c >> 4),
                                text::lowerHexDigit(c)};
    out.append(QStringView(escape, 6));
}

void appendEscaped(QString& out, QStringView text)
{
    const char16_t* data = text.utf16();
    const qsizetype n = text.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        if (!needsEscape(c))
            continue;
        if (text::isHighSurrogate(c) && i + 1 < n && text::isLowSurrogate(data[i + 1])) {
            ++i;
            continue;
        }
        out.append(QStringView(data + runStart, i - runStart));
        runStart = i + 1;
        switch (c) {
        case u'"':
            out.append(u"\\\"");
            break;
        case u'\\':
            out.append(u"\\\\");
            break;
        case u'\b':
            out.append(u"\\b");
            break;
        case u'\t':
            out.append(u"\\t");
            break;
        case u'\n':
            out.append(u"\\n");
            break;
        case u'\f':
            out.append(u"\\f");
            break;
        case u'\r':
            out.append(u"\\r");
            break;
        default:
            appendUnicodeEscape(out, c);
            break;
        }
    }
    // Flushes what follows the last escape; a text that needs none is copied here in a single
    // append.
    out.append(QStringView(data + runStart, n - runStart));
}

// No terminator is written, so callers depend on the returned end. The longest qint64 takes 20
// characters, well inside kMaxNumberChars.
char* formatInteger(char* out, qint64 value)
{
    return std::to_chars(out, out + kMaxNumberChars, value).ptr;
}

char* formatDouble(char* out, double value)
{
    // Shortest round-trip digits, then laid out as ECMAScript's Number::toString does,
    // with ".0" added to integral values so a double always reads as one.
    std::array<char, 40> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific);
    const char* p = buffer.data();
    const char* end = result.ptr;
    if (p != end && *p == '-') {
        *out++ = '-';
        ++p;
    }
    // p..end is "d[.ddd]e±XX"
    std::array<char, 20> digits{};
    int k = 0;
    const char* e = p;
    while (e != end && *e != 'e') {
        if (*e != '.')
            digits[size_t(k++)] = *e;
        ++e;
    }
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so a plus is skipped: "e+02" parses from
    // "02", "e-07" from "-07".
    if (e != end)
        std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    const int n = exponent + 1; // value = 0.d1...dk * 10^n
    const auto put = [&out](const char* from, const char* to) {
        std::memcpy(out, from, size_t(to - from));
        out += to - from;
    };

    // Integral value with all its digits before the point: 100.0 arrives as "1e+02", giving k = 1
    // and n = 3, so "1" is padded with two zeros and ".0" follows.
    if (k <= n && n <= 21) {
        put(digits.data(), digits.data() + k);
        std::memset(out, '0', size_t(n - k));
        out += n - k;
        *out++ = '.';
        *out++ = '0';
    } else if (0 < n && n <= 21) {
        // The point falls among the digits: 1.5 gives the digits "15" and n = 1, hence "1" then
        // ".5".
        put(digits.data(), digits.data() + n);
        *out++ = '.';
        put(digits.data() + n, digits.data() + k);
    } else if (-6 < n && n <= 0) {
        *out++ = '0';
        *out++ = '.';
        // Small fractions get -n zeros after the point: 0.00015 is "1.5e-04", so n = -3 and the
        // result is "0." + "000" + "15".
        std::memset(out, '0', size_t(-n));
        out += -n;
        put(digits.data(), digits.data() + k);
    } else {
        *out++ = digits[0];
        if (k > 1) {
            *out++ = '.';
            put(digits.data() + 1, digits.data() + k);
        }
        *out++ = 'e';
        *out++ = n - 1 >= 0 ? '+' : '-';
        // The sign was written by hand because to_chars never emits a plus; formatting the
        // magnitude also drops the zero padding, so 1e-07 becomes 1e-7.
        out = formatInteger(out, std::abs(n - 1));
    }
    return out;
}

void appendInteger(QString& out, qint64 value)
{
    std::array<char, kMaxNumberChars> buffer{};
    appendAscii(out, buffer.data(), formatInteger(buffer.data(), value));
}

void appendDouble(QString& out, double value)
{
    std::array<char, kMaxNumberChars> buffer{};
    appendAscii(out, buffer.data(), formatDouble(buffer.data(), value));
}

// The writer keeps a reference to the string, which must therefore outlive it.
JsonWriter::JsonWriter(QString& out, Style style)
    : m_out(out)
    , m_style(style)
{
}

void JsonWriter::newLine(int depth)
{
    m_out.append(u'\n');
    text::appendRepeated(m_out, QChar(u' '), qsizetype(depth) * 2);
}

void JsonWriter::beforeValue()
{
    // The value after a key stays on the key's line, and key() has already dealt with the comma
    // and the line break, so the flag is only consumed here.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.empty())
        return;
    if (!m_levels.back())
        m_out.append(u',');
    m_levels.back() = false;
    if (m_style == Style::indented)
        newLine(depth());
}

void JsonWriter::open(char16_t bracket)
{
    beforeValue();
    m_out.append(QChar(bracket));
    // Pushed after beforeValue(), so the comma before the bracket is decided by the parent's flag
    // and not by this new container's.
    m_levels.push_back(true);
}

void JsonWriter::close(char16_t bracket)
{
    // Needs an open container, since back() on an empty vector is undefined. Popping before
    // newLine() puts the closing bracket at the parent's indentation, and an empty container
    // closes on the same line as [] or {}.
    const bool empty = m_levels.back();
    m_levels.pop_back();
    if (!empty && m_style == Style::indented)
        newLine(depth());
    m_out.append(QChar(bracket));
}

void JsonWriter::beginArray()
{
    open(u'[');
}

void JsonWriter::endArray()
{
    close(u']');
}

void JsonWriter::beginObject()
{
    open(u'{');
}

void JsonWriter::endObject()
{
    close(u'}');
}

void JsonWriter::key(QStringView name)
{
    beforeValue();
    m_out.append(u'"');
    appendEscaped(m_out, name);
    m_out.append(m_style == Style::indented ? QStringView(u"\": ") : QStringView(u"\":"));
    // Set last, because beforeValue() above would otherwise take the key itself for a value that
    // follows a key.
    m_afterKey = true;
}

void JsonWriter::string(QStringView value)
{
    beforeValue();
    m_out.append(u'"');
    appendEscaped(m_out, value);
    m_out.append(u'"');
}

void JsonWriter::integer(qint64 value)
{
    beforeValue();
    appendInteger(m_out, value);
}

void JsonWriter::real(double value)
{
    beforeValue();
    appendDouble(m_out, value);
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    m_out.append(value ? QStringView(u"true") : QStringView(u"false"));
}

void JsonWriter::null()
{
    beforeValue();
    m_out.append(u"null");
}

} // namespace json
