// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/utf8_transforms.h"

#include "app/core/json/json_utf8_rewriter.h"
#include "app/core/text/base64.h"
#include "app/core/text/case_mapping.h"
#include "app/core/text/text_classes.h"
#include "app/services/transform_engine/developer_transforms.h"
#include "app/services/transform_engine/line_sorter.h"

#include <QStringDecoder>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace utf8_transforms {
namespace {

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The code point at `i` of valid UTF-8, moving past it.
char32_t decodeAt(QByteArrayView s, qsizetype& i)
{
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80)
        return b;
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return c;
}

// The code point that ends at `end` of valid UTF-8; `end` moves to its start.
char32_t decodeBefore(QByteArrayView s, qsizetype& end)
{
    qsizetype start = end - 1;
    while (start > 0 && isContinuation(s[start]))
        --start;
    qsizetype i = start;
    const char32_t c = decodeAt(s, i);
    end = start;
    return c;
}

bool isTrimSpace(char32_t c)
{
    return c < 0x10000 && text::isTrimSpace(char16_t(c));
}

// What trimming leaves of valid UTF-8 (white space as text::trimmed removes it).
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
    while (end > begin) {
        qsizetype start = end;
        if (!isTrimSpace(decodeBefore(s, start)))
            break;
        end = start;
    }
    return s.sliced(begin, end - begin);
}

bool isAscii(QByteArrayView s)
{
    const char* p = s.data();
    const qsizetype n = s.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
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

// Valid UTF-8 to UTF-16, a byte-order mark kept as U+FEFF as the strict decoder keeps it.
class Decoder {
public:
    QString decode(QByteArrayView bytes)
    {
        QString text(bytes.size(), Qt::Uninitialized);
        const QChar* end = m_decoder.appendToBuffer(text.data(), bytes);
        text.truncate(end - text.constData());
        return text;
    }

    // Into a reused buffer; the view lasts until the next call.
    QStringView decodeInto(QByteArrayView bytes)
    {
        if (m_buffer.size() < bytes.size())
            m_buffer.resize(bytes.size());
        const QChar* end = m_decoder.appendToBuffer(m_buffer.data(), bytes);
        return QStringView(m_buffer.constData(), end - m_buffer.constData());
    }

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                       QStringDecoder::Flag::ConvertInitialBom};
    QString m_buffer;
};

// ---- Running apply() on pieces ------------------------------------------------------

// Where a text may be cut so that apply() of the two parts, joined, is apply() of the
// whole. Every cut falls between two code points.
enum class Cut {
    anywhere,    // mappings of one code point at a time
    afterSpace,  // after a space or a line feed: lower-casing looks at the neighbours of
                 // a capital sigma, but never across white space
    afterNewline // after a line feed: the transforms that work line by line
};

bool mayCutBefore(QByteArrayView s, qsizetype i, Cut cut)
{
    switch (cut) {
    case Cut::anywhere:
        return !isContinuation(s[i]);
    case Cut::afterSpace:
        return s[i - 1] == '\n' || s[i - 1] == ' ';
    case Cut::afterNewline:
        return s[i - 1] == '\n';
    }
    return false;
}

void applyInPieces(const TransformDefinition& transform, Cut cut, QByteArrayView input,
                   text::Utf8Output& out, qsizetype pieceBytes)
{
    Decoder decoder;
    const qsizetype n = input.size();
    if (n == 0)
        out.putUtf16(transform.apply(QString()));
    for (qsizetype begin = 0; begin < n && !out.failed();) {
        qsizetype end = std::min(n, begin + pieceBytes);
        if (end < n) {
            // The last cut in the piece, or else the first one after it.
            qsizetype at = end;
            while (at > begin && !mayCutBefore(input, at, cut))
                --at;
            if (at == begin) {
                at = end + 1;
                while (at < n && !mayCutBefore(input, at, cut))
                    ++at;
            }
            end = at;
        }
        out.putUtf16(transform.apply(decoder.decode(input.sliced(begin, end - begin))));
        begin = end;
    }
}

// ---- Sorting lines -------------------------------------------------------------------

// Keys of lines that lower-casing changes beyond A-Z, in blocks that never move.
class KeyArena {
public:
    QByteArrayView add(QByteArrayView bytes)
    {
        if (m_blocks.empty() || m_used + bytes.size() > m_blockSize) {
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

Outcome sortLines(QByteArrayView input, bool descending, text::Utf8Output& out)
{
    if (input.size() >= qsizetype(UINT32_MAX))
        return Outcome::declined;
    std::vector<QByteArrayView> lines;
    for (qsizetype start = 0;;) {
        const void* lf = std::memchr(input.data() + start, '\n', size_t(input.size() - start));
        if (!lf) {
            lines.push_back(input.sliced(start));
            break;
        }
        const qsizetype at = static_cast<const char*>(lf) - input.data();
        lines.push_back(input.sliced(start, at - start));
        start = at + 1;
    }

    // The sort reads A-Z as a-z itself; a line whose other letters change when
    // lower-cased gets a lower-cased copy as its key.
    std::vector<QByteArrayView> keys;
    KeyArena arena;
    if (!isAscii(input)) {
        Decoder decoder;
        QString lowered;
        QByteArray encoded;
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (isAscii(lines[i]))
                continue;
            const QStringView line = decoder.decodeInto(lines[i]);
            if (!text::lowerCaseChanges(line))
                continue;
            lowered.clear();
            text::appendLowerFull(lowered, line);
            encoded.resize(lowered.size() * 3);
            encoded.truncate(encoder.appendToBuffer(encoded.data(), lowered) - encoded.data());
            if (keys.empty())
                keys = lines;
            keys[i] = arena.add(encoded);
        }
    }
    const std::vector<QByteArrayView>& sortKeys = keys.empty() ? lines : keys;
    const std::vector<std::uint32_t> order = sortedOrderUtf8(
        std::uint32_t(lines.size()), [&sortKeys](std::uint32_t i) { return sortKeys[i]; },
        descending);
    keys = {};
    arena = {};

    for (size_t i = 0; i < order.size() && !out.failed(); ++i) {
        if (i > 0)
            out.put('\n');
        out.put(lines[order[i]]);
    }
    return Outcome::done;
}

// ---- Base64 and percent-encoding on the bytes ----------------------------------------

Outcome base64Encode(QByteArrayView input, text::Utf8Output& out)
{
    constexpr qsizetype kGroup = 3 * 16 * 1024;
    for (qsizetype i = 0; i < input.size() && !out.failed(); i += kGroup) {
        const QByteArrayView part = input.sliced(i, std::min(kGroup, input.size() - i));
        out.commit(base64::encodeToAscii(out.reserve((part.size() + 2) / 3 * 4), part));
    }
    return Outcome::done;
}

Outcome base64Decode(QByteArrayView input, text::Utf8Output& out)
{
    const std::optional<QByteArray> bytes = base64::decode(trimmed(input));
    if (bytes && QByteArrayView(*bytes).isValidUtf8())
        out.put(*bytes);
    else
        out.put("[Error: invalid Base64 input]");
    return Outcome::done;
}

bool isUrlUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' ||
           c == ')';
}

Outcome urlEncode(QByteArrayView input, text::Utf8Output& out)
{
    constexpr qsizetype kPart = 16 * 1024;
    for (qsizetype i = 0; i < input.size() && !out.failed(); i += kPart) {
        const QByteArrayView part = input.sliced(i, std::min(kPart, input.size() - i));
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
    return Outcome::done;
}

Outcome urlDecode(QByteArrayView input, text::Utf8Output& out)
{
    const QByteArrayView error = "[Error: invalid URL-encoded input]";
    if (!isAscii(input)) {
        out.put(error);
        return Outcome::done;
    }
    if (!input.contains('%')) {
        out.put(input);
        return Outcome::done;
    }
    QByteArray bytes(input.size(), Qt::Uninitialized);
    char* o = bytes.data();
    const qsizetype n = input.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = input[i];
        if (c != '%') {
            *o++ = c;
            continue;
        }
        if (i + 2 >= n || !text::isHexDigit(char16_t(input[i + 1])) ||
            !text::isHexDigit(char16_t(input[i + 2]))) {
            out.put(error);
            return Outcome::done;
        }
        *o++ = char(text::hexValue(char16_t(input[i + 1])) * 16 +
                    text::hexValue(char16_t(input[i + 2])));
        i += 2;
    }
    bytes.truncate(o - bytes.data());
    out.put(QByteArrayView(bytes).isValidUtf8() ? QByteArrayView(bytes) : error);
    return Outcome::done;
}

// ---- JSON -----------------------------------------------------------------------------

Outcome rewriteJson(QByteArrayView input, json::JsonWriter::Style style, text::Utf8Output& out)
{
    switch (json::rewriteUtf8(input, style, kMaxJsonResultSize, out)) {
    case json::RewriteOutcome::written:
        return Outcome::done;
    case json::RewriteOutcome::invalid:
        out.put("[Error: invalid JSON input]");
        return Outcome::done;
    case json::RewriteOutcome::needsDocument:
        break;
    }
    return Outcome::declined;
}

// ---- The table -----------------------------------------------------------------------

using Direct = Outcome (*)(QByteArrayView, text::Utf8Output&);

struct Form {
    std::u16string_view id;
    Direct direct; // or, when null, apply() on pieces cut at `cut`
    Cut cut;
};

const std::array kForms{
    Form{u"case.upper", nullptr, Cut::anywhere},
    Form{u"case.lower", nullptr, Cut::afterSpace},
    Form{u"format.trim", nullptr, Cut::afterNewline},
    Form{u"format.remove_extra_spaces", nullptr, Cut::afterNewline},
    Form{u"format.normalize_line_endings", nullptr, Cut::afterNewline},
    Form{u"format.remove_line_numbers", nullptr, Cut::afterNewline},
    Form{u"format.sort_lines",
         [](QByteArrayView in, text::Utf8Output& out) { return sortLines(in, false, out); },
         Cut::anywhere},
    Form{u"format.sort_lines_desc",
         [](QByteArrayView in, text::Utf8Output& out) { return sortLines(in, true, out); },
         Cut::anywhere},
    Form{u"dev.json_format",
         [](QByteArrayView in, text::Utf8Output& out) {
             return rewriteJson(in, json::JsonWriter::Style::indented, out);
         },
         Cut::anywhere},
    Form{u"dev.json_minify",
         [](QByteArrayView in, text::Utf8Output& out) {
             return rewriteJson(in, json::JsonWriter::Style::compact, out);
         },
         Cut::anywhere},
    Form{u"encoding.base64_encode", base64Encode, Cut::anywhere},
    Form{u"encoding.base64_decode", base64Decode, Cut::anywhere},
    Form{u"encoding.url_encode", urlEncode, Cut::anywhere},
    Form{u"encoding.url_decode", urlDecode, Cut::anywhere},
    Form{u"encoding.html_encode", nullptr, Cut::anywhere},
    // References never hold a line feed, so no step of the decoding spans one.
    Form{u"encoding.html_decode", nullptr, Cut::afterNewline},
    Form{u"encoding.json_escape", nullptr, Cut::anywhere},
    Form{u"encoding.unicode_escape", nullptr, Cut::anywhere},
};

const Form* find(QStringView id)
{
    for (const Form& form : kForms) {
        if (QStringView(form.id) == id)
            return &form;
    }
    return nullptr;
}

} // namespace

bool has(QStringView id)
{
    return find(id) != nullptr;
}

Outcome run(const TransformDefinition& transform, QByteArrayView input, text::Utf8Output& out,
            qsizetype pieceBytes)
{
    const Form* form = find(transform.id);
    if (!form)
        return Outcome::declined;
    if (form->direct)
        return form->direct(input, out);
    applyInPieces(transform, form->cut, input, out, std::max<qsizetype>(1, pieceBytes));
    return Outcome::done;
}

} // namespace utf8_transforms
