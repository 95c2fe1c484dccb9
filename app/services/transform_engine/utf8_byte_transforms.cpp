// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/utf8_byte_transforms.h"

#include "app/core/json/json_utf8_rewriter.h"
#include "app/core/text/base64.h"
#include "app/core/text/case_mapping.h"
#include "app/core/text/text_classes.h"
#include "app/services/transform_engine/line_sorter.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <memory>
#include <vector>

namespace utf8_bytes {
namespace {

// Bytes after the first of a multi-byte character have the form 10xxxxxx. In "é" (C3 A9), A9 & C0
// is 80 and matches, while C3 & C0 is C0 and does not. Code that walks backwards uses this to find
// where a character starts.
bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool isTrimSpace(char32_t c)
{
    // The range check comes before the narrowing: without it U+10020 would be cut to U+0020 and
    // pass for a space.
    return c < 0x10000 && text::isTrimSpace(char16_t(c));
}

bool isEcmaSpace(char32_t c)
{
    return c < 0x10000 && text::isEcmaSpace(char16_t(c));
}

// The lines of the text, split at every line feed.
std::vector<QByteArrayView> splitLines(QByteArrayView input)
{
    // The views point into `input`, which must outlive them. An empty text is one empty line, and
    // a final line feed is followed by an empty last line.
    std::vector<QByteArrayView> lines;
    for (qsizetype start = 0;;) {
        const qsizetype at = input.indexOf('\n', start);
        if (at < 0) {
            lines.push_back(input.sliced(start));
            return lines;
        }
        lines.push_back(input.sliced(start, at - start));
        start = at + 1;
    }
}

// Calls `line(view)` for every line, in order.
template <typename Line>
void forEachLine(QByteArrayView input, Line line)
{
    // Splits as splitLines() does, but without storing the lines, for transforms that need one
    // pass.
    for (qsizetype start = 0;;) {
        const qsizetype at = input.indexOf('\n', start);
        if (at < 0) {
            line(input.sliced(start));
            return;
        }
        line(input.sliced(start, at - start));
        start = at + 1;
    }
}

// Lines joined again with single line feeds.
class LineJoiner {
public:
    explicit LineJoiner(text::Utf8Output& out)
        : m_out(out)
    {
    }
    void add(QByteArrayView line)
    {
        // The break goes before every line but the first, so empty lines count too: "a" and ""
        // give "a" and a line feed.
        if (!m_first)
            m_out.put('\n');
        m_first = false;
        m_out.put(line);
    }

private:
    text::Utf8Output& m_out;
    bool m_first = true;
};

// Keys of lines that lower-casing changes beyond A-Z, in blocks that never move.
class KeyArena {
public:
    QByteArrayView add(QByteArrayView bytes)
    {
        // A full block is left as it is and a new one started. When the vector grows it moves only
        // the pointers to the blocks, so views handed out earlier stay valid until the arena is
        // destroyed or replaced.
        if (m_blocks.empty() || m_used + bytes.size() > m_blockSize) {
            // A line longer than 1 MiB gets a block of its own size.
            m_blockSize = std::max<qsizetype>(1 << 20, bytes.size());
            m_blocks.push_back(std::make_unique<char[]>(size_t(m_blockSize)));
            m_used = 0;
        }
        char* at = m_blocks.back().get() + m_used;
        if (!bytes.isEmpty())
            std::memcpy(at, bytes.data(), size_t(bytes.size()));
        m_used += bytes.size();
        return QByteArrayView(at, bytes.size());
    }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    qsizetype m_blockSize = 0;
    qsizetype m_used = 0;
};

} // namespace

bool isAscii(QByteArrayView s)
{
    const char* p = s.data();
    const qsizetype n = s.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        // Copying into a word avoids an unaligned read. The mask then tests the top bit of eight
        // bytes at once.
        std::memcpy(&word, p + i, sizeof word);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    }
    return true;
}

// Needs valid UTF-8 and `i` at the first byte of a character, because the lead byte alone decides
// how many more bytes are read.
char32_t decodeAt(QByteArrayView s, qsizetype& i)
{
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80)
        return b;
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    // Keeps the payload bits of the lead byte: five, four or three for two, three or four bytes.
    // For C3 A9, C3 & 1F is 3, and 3 shifted by six plus 29 (hex) gives U+00E9.
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return c;
}

QByteArrayView trimmed(QByteArrayView s)
{
    qsizetype begin = 0;
    while (begin < s.size()) {
        qsizetype next = begin;
        if (!isTrimSpace(decodeAt(s, next)))
            break;
        begin = next;
    }
    qsizetype end = s.size();
    // From the end, each step first backs up to the start of the last character and then decodes
    // it. In a text of white space alone `begin` has already reached the end, so this loop does
    // not run and the result is empty.
    while (end > begin) {
        qsizetype start = end - 1;
        while (start > begin && isContinuation(s[start]))
            --start;
        qsizetype at = start;
        if (!isTrimSpace(decodeAt(s, at)))
            break;
        end = start;
    }
    return s.sliced(begin, end - begin);
}

// Sorts positions by key and writes the original lines in that order, so lower-casing affects the
// order but not the output. The line count must fit in 32 bits.
void sortLines(QByteArrayView input, bool descending, text::Utf8Output& out)
{
    const std::vector<QByteArrayView> lines = splitLines(input);
    // The sort reads A-Z as a-z itself; a line whose other letters change when
    // lower-cased gets a lower-cased copy as its key.
    std::vector<QByteArrayView> keys;
    KeyArena arena;
    if (!isAscii(input)) {
        // Stateless, because each line is decoded on its own. ConvertInitialBom keeps a U+FEFF at
        // the start of a line in its key instead of dropping it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        QString line;
        QString lowered;
        QByteArray encoded;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (isAscii(lines[i]))
                continue;
            // UTF-8 never has fewer bytes than its UTF-16 form has units, so the byte count is
            // room enough.
            line.resize(lines[i].size());
            line.truncate(decoder.appendToBuffer(line.data(), lines[i]) - line.constData());
            if (!text::lowerCaseChanges(line))
                continue;
            lowered.clear();
            text::appendLowerFull(lowered, line);
            // One UTF-16 unit takes at most three bytes; a surrogate pair takes four for two
            // units.
            encoded.resize(lowered.size() * 3);
            encoded.truncate(encoder.appendToBuffer(encoded.data(), lowered) - encoded.data());
            // The keys start as a copy of all lines at the first one that needs its own key, so
            // the rest remain their own keys.
            if (keys.empty())
                keys = lines;
            // `encoded` is reused for the next line, so the key has to be copied out.
            keys[i] = arena.add(encoded);
        }
    }
    const std::vector<QByteArrayView>& sortKeys = keys.empty() ? lines : keys;
    const std::vector<std::uint32_t> order = sortedOrderUtf8(
        std::uint32_t(lines.size()), [&sortKeys](std::uint32_t i) { return sortKeys[i]; },
        descending);
    // The order is settled, so the key memory is released before output is produced. `sortKeys`
    // may refer to `keys` and must not be used from here on.
    keys = {};
    arena = {};

    LineJoiner joiner(out);
    for (size_t i = 0; i < order.size() && !out.failed(); ++i)
        joiner.add(lines[order[i]]);
}

void dedupeLines(QByteArrayView input, text::Utf8Output& out)
{
    // Holds views into the input, not copies. Lines are compared byte by byte, case and trailing
    // spaces included, and the first of equal lines stays in its place.
    QSet<QByteArrayView> seen;
    LineJoiner joiner(out);
    forEachLine(input, [&](QByteArrayView line) {
        if (!seen.contains(line)) {
            seen.insert(line);
            joiner.add(line);
        }
    });
}

void reverse(QByteArrayView input, text::Utf8Output& out)
{
    // Code points from the end; a character's bytes keep their order.
    constexpr qsizetype kBlock = 64 * 1024;
    qsizetype end = input.size();
    while (end > 0 && !out.failed()) {
        // Works in blocks so that a failed output stops the loop early and no single reservation
        // spans a large text.
        const qsizetype stop = std::max<qsizetype>(0, end - kBlock);
        // The last character of a block may begin up to three bytes before `stop`; the extra four
        // bytes leave room for it.
        char* o = out.reserve(end - stop + 4);
        while (end > stop) {
            qsizetype start = end - 1;
            while (start > 0 && isContinuation(input[start]))
                --start;
            std::memcpy(o, input.data() + start, size_t(end - start));
            o += end - start;
            end = start;
        }
        out.commit(o);
    }
}

void addLineNumbers(QByteArrayView input, text::Utf8Output& out)
{
    // Counted in a first pass, since the width of the last number pads all the others: with ten
    // lines the first begins " 1. " and the last "10. ".
    qsizetype lines = 1;
    for (qsizetype at = input.indexOf('\n'); at >= 0; at = input.indexOf('\n', at + 1))
        ++lines;
    const int width = int(QByteArray::number(lines).size());
    qsizetype number = 0;
    forEachLine(input, [&](QByteArrayView line) {
        if (number > 0)
            out.put('\n');
        const QByteArray digits = QByteArray::number(++number);
        for (qsizetype k = digits.size(); k < width; ++k)
            out.put(' ');
        out.put(digits);
        out.put(". ");
        out.put(line);
    });
}

void removeBlankLines(QByteArrayView input, text::Utf8Output& out)
{
    LineJoiner joiner(out);
    forEachLine(input, [&](QByteArrayView line) {
        // Trimming is only the test; a kept line is written with its own indentation and trailing
        // spaces.
        if (!trimmed(line).isEmpty())
            joiner.add(line);
    });
}

void stripHtmlTags(QByteArrayView input, text::Utf8Output& out)
{
    const char* const begin = input.data();
    const char* const end = begin + input.size();
    const char* copied = begin;
    while (copied < end) {
        const auto* open = static_cast<const char*>(std::memchr(copied, '<', size_t(end - copied)));
        if (!open)
            break;
        // The search runs from just after "<" to the first ">", across line feeds and further "<"
        // signs: "a<<b>c" becomes "ac", and "<>" goes as well.
        const auto* close =
            static_cast<const char*>(std::memchr(open + 1, '>', size_t(end - open - 1)));
        if (!close)
            break; // no ">" left: no later "<" can match either
        out.put(QByteArrayView(copied, open - copied));
        copied = close + 1;
    }
    // The rest after the last tag, or the whole text when there was none.
    out.put(QByteArrayView(copied, end - copied));
}

void count(QByteArrayView input, text::Utf8Output& out)
{
    qsizetype codePoints = 0;
    qsizetype spaces = 0;
    for (qsizetype i = 0; i < input.size();) {
        ++codePoints;
        spaces += isEcmaSpace(decodeAt(input, i));
    }
    qsizetype words = 0;
    const QByteArrayView t = trimmed(input);
    if (!t.isEmpty()) {
        // The trimmed text starts with a word, so counting begins at one and each step from white
        // space to another character adds one: "a  b" gives 2.
        words = 1;
        bool previousSpace = false;
        for (qsizetype i = 0; i < t.size();) {
            const bool space = isEcmaSpace(decodeAt(t, i));
            words += previousSpace && !space;
            previousSpace = space;
        }
    }
    // A final line feed counts as starting another line, but an empty text has none.
    const qsizetype lines = input.isEmpty() ? 0 : input.count('\n') + 1;
    out.put(QByteArray("Characters: " + QByteArray::number(codePoints) +
                       "\nCharacters (no spaces): " + QByteArray::number(codePoints - spaces) +
                       "\nWords: " + QByteArray::number(words) +
                       "\nLines: " + QByteArray::number(lines)));
}

void base64Encode(QByteArrayView input, text::Utf8Output& out)
{
    // A multiple of three, so that "=" padding can occur only in the last part and the encoded
    // parts simply join: 49152 bytes become 65536 characters.
    constexpr qsizetype kGroup = 3 * 16 * 1024;
    for (qsizetype i = 0; i < input.size() && !out.failed(); i += kGroup) {
        const QByteArrayView part = input.sliced(i, std::min(kGroup, input.size() - i));
        out.commit(base64::encodeToAscii(out.reserve((part.size() + 2) / 3 * 4), part));
    }
}

bool base64Decode(QByteArrayView input, text::Utf8Output& out)
{
    const std::optional<QByteArray> bytes = base64::decode(trimmed(input));
    // Both checks come before the first write, which keeps the promise that a failed decoder
    // leaves the output untouched.
    if (!bytes || !QByteArrayView(*bytes).isValidUtf8())
        return false;
    out.put(*bytes);
    return true;
}

namespace {

bool isUrlUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' ||
           c == ')';
}

bool isHexDigit(char c)
{
    // The cast to unsigned comes first: a negative char would otherwise be sign-extended into an
    // unrelated UTF-16 unit.
    return text::isHexDigit(char16_t(static_cast<unsigned char>(c)));
}

int hexValue(char c)
{
    return text::hexValue(char16_t(static_cast<unsigned char>(c)));
}

} // namespace

void urlEncode(QByteArrayView input, text::Utf8Output& out)
{
    constexpr qsizetype kPart = 16 * 1024;
    for (qsizetype i = 0; i < input.size() && !out.failed(); i += kPart) {
        // A part may end inside a character, which does no harm because each byte is escaped by
        // itself: "é" becomes "%C3%A9" either way.
        const QByteArrayView part = input.sliced(i, std::min(kPart, input.size() - i));
        // Room for the worst case, three characters for every byte.
        char* o = out.reserve(part.size() * 3);
        for (const char b : part) {
            if (isUrlUnreserved(b)) {
                *o++ = b;
            } else {
                const unsigned v = static_cast<unsigned char>(b);
                *o++ = '%';
                *o++ = char(text::upperHexDigit(v >> 4));
                *o++ = char(text::upperHexDigit(v));
            }
        }
        out.commit(o);
    }
}

bool urlDecode(QByteArrayView input, text::Utf8Output& out)
{
    // Text with other characters is refused here, and the caller then falls back on apply().
    if (!isAscii(input))
        return false;
    // Nothing to decode, and ASCII is already valid UTF-8, so no buffer is needed.
    if (!input.contains('%')) {
        out.put(input);
        return true;
    }
    // Decoding never lengthens the text. The result collects here because a bad escape may turn up
    // only at the end, after which nothing may have been written.
    QByteArray bytes(input.size(), Qt::Uninitialized);
    char* o = bytes.data();
    const qsizetype n = input.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = input[i];
        if (c != '%') {
            *o++ = c;
            continue;
        }
        // Two hex digits must follow: "%41" gives "A", while "%4" at the end of the text fails.
        if (i + 2 >= n || !isHexDigit(input[i + 1]) || !isHexDigit(input[i + 2]))
            return false;
        *o++ = char(hexValue(input[i + 1]) * 16 + hexValue(input[i + 2]));
        // Skips the two digits; the loop's own step skips the percent sign.
        i += 2;
    }
    bytes.truncate(o - bytes.data());
    // Escapes can spell any byte, so the check runs on the decoded whole: "%C3%A9" passes and
    // "%FF" does not.
    if (!QByteArrayView(bytes).isValidUtf8())
        return false;
    out.put(bytes);
    return true;
}

bool jsonUnescape(QByteArrayView input, text::Utf8Output& out)
{
    // A text in quotes is the literal itself; any other text is put in quotes.
    const bool quoted = input.size() >= 2 && input.front() == '"' && input.back() == '"';
    // Only the outer pair of quotes comes off. A single quote character is too short to be a pair
    // and goes to the unescaper as it is.
    const QByteArrayView body = quoted ? input.sliced(1, input.size() - 2) : input;
    return json::unescapeUtf8(body, out);
}

bool hasInvalidBracedEscape(QByteArrayView input)
{
    const qsizetype n = input.size();
    for (qsizetype at = input.indexOf("\\u{"); at >= 0; at = input.indexOf("\\u{", at + 1)) {
        qsizetype i = at + 3;
        std::uint64_t value = 0;
        bool tooLarge = false;
        while (i < n && isHexDigit(input[i])) {
            value = value * 16 + std::uint64_t(hexValue(input[i]));
            tooLarge = tooLarge || value > 0x10FFFF;
            ++i;
        }
        // Without a digit or a closing brace this is not a braced escape, so its size does not
        // matter.
        if (i == at + 3 || i >= n || input[i] != '}')
            continue;
        if (tooLarge)
            return true;
        // The search goes on after the closing brace.
        at = i;
    }
    return false;
}

} // namespace utf8_bytes
