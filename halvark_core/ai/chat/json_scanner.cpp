// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/json_scanner.h"

#include <QLatin1StringView>

#include <cstring>
#include <limits>

namespace {

// Walks UTF-8 JSON bytes with one forward pointer and copies or converts only what the caller asks
// for. A container is read by its begin call and then a loop over its next call, with exactly one
// value read or skipped per turn, because m_first alone tells whether a comma must come next. The
// next calls return false both at the closing bracket and on an error, so callers check failed()
// or atEnd() afterwards. An error moves the pointer to the end and stays set.
constexpr int kMaxDepth = 64;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool JsonScanner::fail()
{
    m_failed = true;
    m_p = m_end;
    return false;
}

bool JsonScanner::expect(char c)
{
    skipSpace();
    if (m_p < m_end && *m_p == c) {
        ++m_p;
        return true;
    }
    return fail();
}

char JsonScanner::peek()
{
    skipSpace();
    return m_p < m_end ? *m_p : '\0';
}

bool JsonScanner::atEnd()
{
    skipSpace();
    // A failure also leaves the pointer at the end, so the flag has to be tested too.
    return !m_failed && m_p == m_end;
}

bool JsonScanner::beginObject()
{
    m_first = true;
    return expect('{');
}

bool JsonScanner::nextMember(QByteArrayView& key)
{
    if (m_failed)
        return false;
    skipSpace();
    if (m_p < m_end && *m_p == '}') {
        ++m_p;
        // After an empty object the flag is still true; clearing it makes the parent ask for the
        // comma, as in {"a":{},"b":1}.
        m_first = false;
        return false;
    }
    if (!m_first && !expect(','))
        return false;
    m_first = false;
    // A key must follow, so a comma before the closing brace fails here: {"a":1,} has '}' where
    // the quote is expected.
    if (!expect('"'))
        return false;
    const char* start = m_p;
    if (!scanString())
        return false;
    // The view points into the caller's bytes and is valid only as long as they are; the 1 drops
    // the closing quote that scanString() has passed.
    key = QByteArrayView(start, m_p - start - 1);
    return expect(':');
}

bool JsonScanner::scanString()
{
    // Past the opening quote; stops past the closing one. Nothing is decoded, so only
    // the quotes and the escapes' form are checked (a stray control character in a
    // string nobody reads is let through).
    const char* p = m_p;
    while (p < m_end) {
        // The nearest quote ends the string unless a backslash stands before it. In a\"b" the
        // first quote is escaped, so the search restarts behind the escape and the second quote
        // ends the string.
        const auto* quote = static_cast<const char*>(std::memchr(p, '"', size_t(m_end - p)));
        if (!quote)
            break;
        const auto* slash = static_cast<const char*>(std::memchr(p, '\\', size_t(quote - p)));
        if (!slash) {
            m_p = quote + 1;
            return true;
        }
        p = slash + 1;
        if (p == m_end)
            break;
        if (*p == 'u') {
            if (m_end - p < 5)
                break;
            for (int i = 1; i <= 4; ++i) {
                if (hexValue(p[i]) < 0)
                    return fail();
            }
            p += 5;
        } else if (*p != '\0' && std::strchr("\"\\/bfnrt", *p)) {
            ++p;
        } else {
            return fail();
        }
    }
    return fail();
}

bool JsonScanner::beginArray()
{
    m_first = true;
    return expect('[');
}

bool JsonScanner::nextElement()
{
    if (m_failed)
        return false;
    skipSpace();
    if (m_p < m_end && *m_p == ']') {
        ++m_p;
        m_first = false;
        return false;
    }
    if (!m_first && !expect(','))
        return false;
    m_first = false;
    return true;
}

// Appends run by run, so after a failure the output may hold the part read so far and the caller
// has to cut it back.
bool JsonScanner::readString(QString& out)
{
    if (!expect('"'))
        return false;
    while (m_p < m_end) {
        // A run of plain characters goes in at once.
        const char* start = m_p;
        bool ascii = true;
        // Quote and backslash are ASCII and never occur inside a multi-byte UTF-8 sequence, so no
        // character is split between two runs.
        while (m_p < m_end && *m_p != '"' && *m_p != '\\') {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c < 0x20)
                return fail();
            ascii = ascii && c < 0x80;
            ++m_p;
        }
        if (m_p > start) {
            if (ascii)
                out.append(QLatin1StringView(start, m_p - start));
            else
                out.append(QString::fromUtf8(start, m_p - start));
        }
        if (m_p == m_end)
            return fail();
        if (*m_p == '"') {
            ++m_p;
            m_first = false;
            return true;
        }
        // An escape.
        if (++m_p == m_end)
            return fail();
        switch (*m_p++) {
        case '"':
            out.append(u'"');
            break;
        case '\\':
            out.append(u'\\');
            break;
        case '/':
            out.append(u'/');
            break;
        case 'b':
            out.append(u'\b');
            break;
        case 'f':
            out.append(u'\f');
            break;
        case 'n':
            out.append(u'\n');
            break;
        case 'r':
            out.append(u'\r');
            break;
        case 't':
            out.append(u'\t');
            break;
        case 'u': {
            if (m_end - m_p < 4)
                return fail();
            int unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexValue(m_p[i]);
                if (digit < 0)
                    return fail();
                // Four hex digits make one unit: 00e9 gives 14 * 16 + 9 = 233.
                unit = unit * 16 + digit;
            }
            m_p += 4;
            // Surrogate pairs arrive as two escapes, each one UTF-16 code unit.
            out.append(QChar(char16_t(unit)));
            break;
        }
        default:
            return fail();
        }
    }
    return fail();
}

bool JsonScanner::skipNumber()
{
    skipSpace();
    const char* start = m_p;
    if (m_p < m_end && *m_p == '-')
        ++m_p;
    if (m_p == m_end || *m_p < '0' || *m_p > '9')
        return fail();
    if (*m_p == '0') {
        // Only a fraction or an exponent may follow a leading zero: 01 ends after the 0, and the 1
        // then fails where a comma or bracket is expected.
        ++m_p;
    } else {
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
    }
    if (m_p < m_end && *m_p == '.') {
        ++m_p;
        if (m_p == m_end || *m_p < '0' || *m_p > '9')
            return fail();
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        if (m_p == m_end || *m_p < '0' || *m_p > '9')
            return fail();
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
    }
    m_first = false;
    return m_p > start;
}

bool JsonScanner::readInteger(qint64& out)
{
    skipSpace();
    const char* start = m_p;
    if (!skipNumber())
        return false;
    const QByteArrayView text(start, m_p - start);
    if (text.contains('.') || text.contains('e') || text.contains('E')) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        // Keeps the conversion inside qint64, whose limit is about 9.22e18. 1.5e3 gives 1500 and
        // -2.9 gives -2.
        if (!ok || !(value > -9e18 && value < 9e18))
            return fail();
        out = qint64(value);
        return true;
    }
    qint64 value = 0;
    const char* p = start;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    for (; p < m_p && *p >= '0' && *p <= '9'; ++p) {
        // Checked before multiplying, so the step cannot overflow whatever the digit. The largest
        // magnitude that passes is 9223372036854775799, so negating it below cannot overflow
        // either.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return fail();
        value = value * 10 + (*p - '0');
    }
    out = negative ? -value : value;
    return true;
}

bool JsonScanner::skipLiteral(QByteArrayView literal)
{
    skipSpace();
    if (m_end - m_p < literal.size() || QByteArrayView(m_p, literal.size()) != literal)
        return fail();
    m_p += literal.size();
    m_first = false;
    return true;
}

bool JsonScanner::readNull()
{
    return skipLiteral("null");
}

bool JsonScanner::skipValue(int depth)
{
    // Bounds the recursion on deeply nested input. The count starts at 0 for the skipped value
    // itself, not at the document's root, so 64 more levels below it are accepted.
    if (depth > kMaxDepth)
        return fail();
    switch (peek()) {
    case '{': {
        beginObject();
        QByteArrayView key;
        while (nextMember(key)) {
            if (!skipValue(depth + 1))
                return false;
        }
        return !m_failed;
    }
    case '[':
        beginArray();
        while (nextElement()) {
            if (!skipValue(depth + 1))
                return false;
        }
        return !m_failed;
    case '"':
        ++m_p;
        m_first = false;
        return scanString();
    case 't':
        return skipLiteral("true");
    case 'f':
        return skipLiteral("false");
    case 'n':
        return skipLiteral("null");
    default:
        return skipNumber();
    }
}
