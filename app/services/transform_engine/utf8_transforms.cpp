// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/utf8_transforms.h"

#include "app/core/json/json_utf8_rewriter.h"
#include "app/core/text/case_mapping.h"
#include "app/core/text/text_classes.h"
#include "app/services/transform_engine/developer_transforms.h"
#include "app/services/transform_engine/encoding_transforms.h"
#include "app/services/transform_engine/utf8_byte_transforms.h"
#include "app/services/transform_engine/word_splitter.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace utf8_transforms {
namespace {

// ---- Pieces ---------------------------------------------------------------------------

// Where a text may be cut so that a transform, run on the parts, gives the parts of its
// result on the whole. Every cut falls between two code points.
enum class Cut {
    anywhere,     // mappings of one code point at a time
    afterSpace,   // after a space or a line feed: lower-casing looks at the neighbours of
                  // a capital sigma, and words end there, but neither crosses white space
    afterNewline, // after a line feed: transforms that work line by line
    outsideFence, // after a line feed outside a Markdown code fence
    afterBlank    // after a blank line ([ \t]*\r?): between paragraphs
};

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool isBlankLine(QByteArrayView line)
{
    qsizetype n = line.size();
    if (n > 0 && line[n - 1] == '\r')
        --n;
    for (qsizetype i = 0; i < n; ++i) {
        if (line[i] != ' ' && line[i] != '\t')
            return false;
    }
    return true;
}

// ^[ \t]*(```|~~~)
bool isFenceLine(QByteArrayView line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    const QByteArrayView rest = line.sliced(i);
    return rest.startsWith("```") || rest.startsWith("~~~");
}

// The end of the piece that starts at `begin`: the last cut at or before `begin +
// size`, else the first one after it, else the end of the text.
qsizetype pieceEnd(QByteArrayView s, qsizetype begin, qsizetype size, Cut cut)
{
    const qsizetype n = s.size();
    const qsizetype target = std::min(n, begin + size);
    if (target == n)
        return n;
    switch (cut) {
    case Cut::anywhere: {
        qsizetype at = target;
        while (at > begin && isContinuation(s[at]))
            --at;
        if (at > begin)
            return at;
        at = target;
        while (at < n && isContinuation(s[at]))
            ++at;
        return at;
    }
    case Cut::afterSpace:
    case Cut::afterNewline: {
        const auto cutsBefore = [&](qsizetype at) {
            return s[at - 1] == '\n' || (cut == Cut::afterSpace && s[at - 1] == ' ');
        };
        for (qsizetype at = target; at > begin; --at) {
            if (cutsBefore(at))
                return at;
        }
        for (qsizetype at = target + 1; at < n; ++at) {
            if (cutsBefore(at))
                return at;
        }
        return n;
    }
    case Cut::outsideFence:
    case Cut::afterBlank: {
        // Walk the lines from the start of the piece, where no fence is open.
        bool inFence = false;
        qsizetype best = -1;
        for (qsizetype lineStart = begin; lineStart < n;) {
            const qsizetype lf = s.indexOf('\n', lineStart);
            if (lf < 0)
                break;
            const QByteArrayView line = s.sliced(lineStart, lf - lineStart);
            bool cutHere = false;
            if (cut == Cut::outsideFence) {
                inFence = inFence != isFenceLine(line);
                cutHere = !inFence;
            } else {
                cutHere = isBlankLine(line);
            }
            lineStart = lf + 1;
            if (cutHere) {
                if (lineStart > target)
                    return best > begin ? best : lineStart;
                best = lineStart;
            }
        }
        return best > begin ? best : n;
    }
    }
    return n;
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

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                       QStringDecoder::Flag::ConvertInitialBom};
};

// One piece of the text: decoded, its number and where it starts in the bytes.
struct Piece {
    const QString& text;
    int index;
    qsizetype begin;
};

// Calls `visit(piece)` for each piece in order until it returns false; the empty text
// is one empty piece.
void forEachPiece(QByteArrayView input, Cut cut, qsizetype pieceBytes,
                  const std::function<bool(const Piece&)>& visit)
{
    Decoder decoder;
    const qsizetype n = input.size();
    if (n == 0) {
        visit({QString(), 0, 0});
        return;
    }
    int index = 0;
    for (qsizetype begin = 0; begin < n; ++index) {
        const qsizetype end = pieceEnd(input, begin, pieceBytes, cut);
        if (!visit({decoder.decode(input.sliced(begin, end - begin)), index, begin}))
            return;
        begin = end;
    }
}

// How the results of the pieces join: as they are, or the non-empty ones with a
// separator (transforms that drop what lies between their items).
enum class Join { concatenate, newline, blankLine, hyphen, underscore };

QStringView separatorOf(Join join)
{
    switch (join) {
    case Join::concatenate:
        return {};
    case Join::newline:
        return u"\n";
    case Join::blankLine:
        return u"\n\n";
    case Join::hyphen:
        return u"-";
    case Join::underscore:
        return u"_";
    }
    return {};
}

void applyInPieces(const TransformDefinition& transform, QByteArrayView input,
                   text::Utf8Output& out, qsizetype pieceBytes, Cut cut, Join join)
{
    bool any = false;
    forEachPiece(input, cut, pieceBytes, [&](const Piece& piece) {
        const QString result = transform.apply(piece.text);
        if (join != Join::concatenate && result.isEmpty())
            return true;
        if (any)
            out.putUtf16(separatorOf(join));
        any = true;
        out.putUtf16(result);
        return !out.failed();
    });
}

// Markdown's line transforms keep lines or drop them (fence lines, for Strip), so a
// piece's trailing line feed cannot stand for the break before the next kept line.
// Each piece runs without it and with a stand-in line after, which tells whether the
// piece kept any line (its result is then the stand-in alone); the kept lines of the
// pieces join with line feeds.
void applyToLines(const TransformDefinition& transform, QByteArrayView input, text::Utf8Output& out,
                  qsizetype pieceBytes)
{
    bool any = false;
    const auto lines = [&](QStringView text) {
        const QString result = transform.apply(text + u"\nx"_s);
        if (result == u"x")
            return; // nothing kept
        if (any)
            out.put('\n');
        any = true;
        out.putUtf16(QStringView(result).chopped(2));
    };
    forEachPiece(input, Cut::outsideFence, pieceBytes, [&](const Piece& piece) {
        const QStringView text(piece.text);
        lines(text.endsWith(u'\n') ? text.chopped(1) : text);
        return !out.failed();
    });
    // A final line feed ends the last line and starts an empty one.
    if (input.endsWith('\n'))
        lines(QStringView());
}

// ---- Transforms that need a word of context across the cuts ----------------------------

bool isEcmaSpace(QChar c)
{
    return text::isEcmaSpace(c.unicode());
}

bool hasWord(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !isEcmaSpace(c); });
}

// Title case capitalises the text's first and last word whatever they are, and lowers
// the whole text first when it is all capitals. Each piece is run between two stand-in
// words, so its own first and last words are inner words, except where it holds the
// text's first or last word.
void titleCase(const TransformDefinition& t, QByteArrayView input, text::Utf8Output& out,
               qsizetype pieceBytes)
{
    bool upperChanges = false;
    bool lowerChanges = false;
    int firstWordPiece = -1;
    int lastWordPiece = -1;
    forEachPiece(input, Cut::afterSpace, pieceBytes, [&](const Piece& piece) {
        upperChanges = upperChanges || text::upperCaseChanges(piece.text);
        lowerChanges = lowerChanges || text::lowerCaseChanges(piece.text);
        if (hasWord(piece.text)) {
            if (firstWordPiece < 0)
                firstWordPiece = piece.index;
            lastWordPiece = piece.index;
        }
        return true;
    });
    const bool allCaps = !upperChanges && lowerChanges;
    forEachPiece(input, Cut::afterSpace, pieceBytes, [&](const Piece& piece) {
        const int i = piece.index;
        const QString source = allCaps ? text::toLowerFull(piece.text) : piece.text;
        const bool before = i > firstWordPiece;
        const bool after = i < lastWordPiece;
        const QString result =
            t.apply((before ? u"x "_s : QString()) + source + (after ? u" x"_s : QString()));
        out.putUtf16(QStringView(result).sliced(before ? 2 : 0, result.size() - (before ? 2 : 0) -
                                                                    (after ? 2 : 0)));
        return !out.failed();
    });
}

// Sentence case capitalises the text's first non-white-space character and the first
// character after [.!?] and white space; a character it capitalises never ends a
// sentence itself. The scan's state at a cut (white space before it) is carried from
// piece to piece, and a piece runs after "x. " when a capital is due, after "x " when
// not, so the transform sees the same state at the piece's start.
void sentenceCase(const TransformDefinition& t, QByteArrayView input, text::Utf8Output& out,
                  qsizetype pieceBytes)
{
    enum class State { normal, afterEnd, capitalDue };
    State state = State::capitalDue;
    forEachPiece(input, Cut::afterSpace, pieceBytes, [&](const Piece& piece) {
        const QStringView text(piece.text);
        if (piece.index == 0) {
            out.putUtf16(t.apply(piece.text));
        } else {
            const QString prefix = state == State::capitalDue ? u"x. "_s : u"x "_s;
            out.putUtf16(QStringView(t.apply(prefix + piece.text)).sliced(prefix.size()));
        }
        // Lower-casing changes neither white space nor the sentence ends, so the scan
        // runs on the piece as it is.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            const bool end = c == u'.' || c == u'!' || c == u'?';
            const bool space = text::isEcmaSpace(c);
            switch (state) {
            case State::normal:
                state = end ? State::afterEnd : State::normal;
                break;
            case State::afterEnd:
                state = end ? State::afterEnd : space ? State::capitalDue : State::normal;
                break;
            case State::capitalDue:
                state = space ? State::capitalDue : State::normal;
                break;
            }
        }
        return !out.failed();
    });
}

// camelCase and PascalCase: the words of every piece capitalised (the very first word
// of camelCase lower-cased) and joined; a text without words stays as it is.
void joinCapitalised(QByteArrayView input, text::Utf8Output& out, qsizetype pieceBytes,
                     bool lowerFirst)
{
    bool any = false;
    QString result;
    QString lowered;
    forEachPiece(input, Cut::afterSpace, pieceBytes, [&](const Piece& piece) {
        result.clear();
        word_splitter::forEachWord(piece.text, [&](QStringView word) {
            lowered.clear();
            text::appendLowerFull(lowered, word);
            if (!any && lowerFirst) {
                result.append(lowered);
            } else if (!lowered.isEmpty()) {
                text::appendUpperUnit(result, lowered.front().unicode());
                result.append(QStringView(lowered).sliced(1));
            }
            any = true;
        });
        out.putUtf16(result);
        return !out.failed();
    });
    if (!any)
        out.put(input);
}

// ---- CSV to JSON ---------------------------------------------------------------------------

// Where the CSV record that starts at `at` ends, past its line break (LF, CR or CRLF); the
// end of the text when no line break outside quotes follows. Every quote toggles the
// state: a doubled quote inside quotes toggles it twice.
qsizetype recordEnd(QByteArrayView s, qsizetype at)
{
    const qsizetype n = s.size();
    bool inQuotes = false;
    for (qsizetype i = at; i < n; ++i) {
        const char c = s[i];
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && (c == '\n' || c == '\r')) {
            return c == '\r' && i + 1 < n && s[i + 1] == '\n' ? i + 2 : i + 1;
        }
    }
    return n;
}

// The end of the run of whole records that starts at `begin`: the last record end at or
// before `begin + size`, else the first one after it.
qsizetype recordsEnd(QByteArrayView s, qsizetype begin, qsizetype size)
{
    const qsizetype target = begin + size;
    qsizetype end = recordEnd(s, begin);
    while (end < target && end < s.size()) {
        const qsizetype next = recordEnd(s, end);
        if (next > target)
            break;
        end = next;
    }
    return end;
}

// CSV to JSON turns every record after the header into an object of the header's names,
// so the records run in pieces, each after the header; the objects of the pieces join
// in one array. A text that is all header, or whose header is all white space, runs
// whole; one that could pass the result's limit is left to apply() to report.
Outcome csvToJson(const TransformDefinition& t, QByteArrayView input, text::Utf8Output& out,
                  qsizetype pieceBytes, QString&)
{
    Decoder decoder;
    const qsizetype headerEnd = recordEnd(input, 0);
    if (headerEnd > (1 << 20))
        return Outcome::declined;
    if (headerEnd == input.size() || utf8_bytes::trimmed(input.first(headerEnd)).isEmpty()) {
        const InstantResult whole = t.applyInstant(decoder.decode(input));
        if (whole.failure)
            return Outcome::declined;
        out.putUtf16(whole.text);
        return Outcome::done;
    }
    const QString header = decoder.decode(input.first(headerEnd));

    // The result is at most one object with empty values a record (every line break may
    // end one) plus every byte of the text as escaped in a string.
    qsizetype breaks = 1;
    qsizetype escaped = input.size();
    for (const char c : input) {
        if (c == '\n' || c == '\r')
            ++breaks;
        if (static_cast<unsigned char>(c) < 0x20)
            escaped += 5; // \u00XX at most
        else if (c == '"' || c == '\\')
            escaped += 1;
    }
    const qsizetype emptyObject = t.apply(header + u',').size() - 4 + 2;
    if (escaped > kMaxJsonResultSize ||
        breaks > (kMaxJsonResultSize - escaped) / std::max<qsizetype>(1, emptyObject))
        return Outcome::declined;

    bool any = false;
    for (qsizetype begin = headerEnd; begin < input.size() && !out.failed();) {
        const qsizetype end = recordsEnd(input, begin, pieceBytes);
        const QString result = t.apply(header + decoder.decode(input.sliced(begin, end - begin)));
        begin = end;
        if (result.size() < 4)
            continue; // "[]": only blank lines
        out.putUtf16(any ? u",\n" : u"[\n");
        any = true;
        out.putUtf16(QStringView(result).sliced(2, result.size() - 4));
    }
    out.putUtf16(any ? u"\n]" : u"[]");
    return Outcome::done;
}

// ---- The table -------------------------------------------------------------------------

// A form that finds the input bad sets the reason in `failure` and returns `failed`.
using Direct = Outcome (*)(const TransformDefinition&, QByteArrayView, text::Utf8Output&, qsizetype,
                           QString& failure);

template <void (*f)(QByteArrayView, text::Utf8Output&)>
Outcome bytes(const TransformDefinition&, QByteArrayView input, text::Utf8Output& out, qsizetype,
              QString&)
{
    f(input, out);
    return Outcome::done;
}

// A decoder that meets bad input has written nothing; apply() then says what is wrong.
template <bool (*f)(QByteArrayView, text::Utf8Output&)>
Outcome decoded(const TransformDefinition&, QByteArrayView input, text::Utf8Output& out, qsizetype,
                QString&)
{
    return f(input, out) ? Outcome::done : Outcome::declined;
}

// JSON String Unescape says itself what is wrong: a bad text can be large, and apply()
// would hold it whole, and a document of it, just to say so.
Outcome jsonUnescape(const TransformDefinition&, QByteArrayView input, text::Utf8Output& out,
                     qsizetype, QString& failure)
{
    if (utf8_bytes::jsonUnescape(input, out))
        return Outcome::done;
    failure = kInvalidJsonString.toString();
    return Outcome::failed;
}

template <bool descending>
Outcome sortLines(const TransformDefinition&, QByteArrayView input, text::Utf8Output& out,
                  qsizetype, QString&)
{
    // The sort keeps 32-bit positions.
    if (input.size() >= qsizetype(UINT32_MAX))
        return Outcome::declined;
    utf8_bytes::sortLines(input, descending, out);
    return Outcome::done;
}

template <json::JsonWriter::Style style>
Outcome rewriteJson(const TransformDefinition&, QByteArrayView input, text::Utf8Output& out,
                    qsizetype, QString&)
{
    switch (json::rewriteUtf8(input, style, kMaxJsonResultSize, out)) {
    case json::RewriteOutcome::written:
        return Outcome::done;
    case json::RewriteOutcome::invalid: // apply() says what is wrong
    case json::RewriteOutcome::needsDocument:
        break;
    }
    return Outcome::declined;
}

// JSON to CSV says itself what is wrong, in apply()'s words for two tiny texts of the
// same fault: a bad text can be large, and apply() would hold it whole, and a document of
// it, just to say so.
Outcome jsonToCsv(const TransformDefinition& t, QByteArrayView input, text::Utf8Output& out,
                  qsizetype, QString& failure)
{
    switch (json::writeCsvUtf8(input, kMaxJsonResultSize, out)) {
    case json::CsvOutcome::written:
        return Outcome::done;
    case json::CsvOutcome::invalid:
        failure = t.applyInstant(QString()).failure.value_or(QString());
        return Outcome::failed;
    case json::CsvOutcome::notArray:
        failure = t.applyInstant(u"{}"_s).failure.value_or(QString());
        return Outcome::failed;
    case json::CsvOutcome::needsDocument:
        break;
    }
    return Outcome::declined;
}

Outcome loremIpsum(const TransformDefinition& t, QByteArrayView input, text::Utf8Output& out,
                   qsizetype, QString&)
{
    // Only the trimmed text matters, and only when it can be an integer (a sign, "0x",
    // hex digits); anything else asks for the default length.
    const QByteArrayView trimmed = utf8_bytes::trimmed(input);
    const bool mayBeNumber = std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
        return text::isHexDigit(char16_t(static_cast<unsigned char>(c))) || c == 'x' || c == 'X' ||
               c == '+' || c == '-';
    });
    out.putUtf16(t.apply(mayBeNumber ? QString::fromLatin1(trimmed) : u"?"_s));
    return Outcome::done;
}

Outcome unicodeUnescape(const TransformDefinition& t, QByteArrayView input, text::Utf8Output& out,
                        qsizetype pieceBytes, QString&)
{
    // One escape beyond U+10FFFF fails the whole text; apply() says so.
    if (utf8_bytes::hasInvalidBracedEscape(input))
        return Outcome::declined;
    applyInPieces(t, input, out, pieceBytes, Cut::afterNewline, Join::concatenate);
    return Outcome::done;
}

Outcome title(const TransformDefinition& t, QByteArrayView input, text::Utf8Output& out,
              qsizetype pieceBytes, QString&)
{
    titleCase(t, input, out, pieceBytes);
    return Outcome::done;
}

Outcome sentence(const TransformDefinition& t, QByteArrayView input, text::Utf8Output& out,
                 qsizetype pieceBytes, QString&)
{
    sentenceCase(t, input, out, pieceBytes);
    return Outcome::done;
}

Outcome markdownLines(const TransformDefinition& t, QByteArrayView input, text::Utf8Output& out,
                      qsizetype pieceBytes, QString&)
{
    applyToLines(t, input, out, pieceBytes);
    return Outcome::done;
}

template <bool lowerFirst>
Outcome capitalised(const TransformDefinition&, QByteArrayView input, text::Utf8Output& out,
                    qsizetype pieceBytes, QString&)
{
    joinCapitalised(input, out, pieceBytes, lowerFirst);
    return Outcome::done;
}

struct Form {
    std::u16string_view id;
    Direct direct; // or, when null, apply() on pieces cut at `cut`, joined by `join`
    Cut cut = Cut::anywhere;
    Join join = Join::concatenate;
};

const std::array kForms{
    Form{u"case.upper", nullptr, Cut::anywhere},
    Form{u"case.lower", nullptr, Cut::afterSpace},
    Form{u"case.title", title},
    Form{u"case.sentence", sentence},
    Form{u"case.camel", capitalised<true>},
    Form{u"case.pascal", capitalised<false>},
    // Words never span white space; the results of pieces without a word are empty.
    Form{u"case.snake", nullptr, Cut::afterSpace, Join::underscore},
    Form{u"case.kebab", nullptr, Cut::afterSpace, Join::hyphen},
    Form{u"case.constant", nullptr, Cut::afterSpace, Join::underscore},
    Form{u"case.slugify", nullptr, Cut::afterSpace, Join::hyphen},
    Form{u"format.trim", nullptr, Cut::afterNewline},
    Form{u"format.remove_extra_spaces", nullptr, Cut::afterNewline},
    Form{u"format.remove_blank_lines", bytes<utf8_bytes::removeBlankLines>},
    Form{u"format.normalize_line_endings", nullptr, Cut::afterNewline},
    Form{u"format.strip_html", bytes<utf8_bytes::stripHtmlTags>},
    Form{u"format.unwrap", nullptr, Cut::afterBlank, Join::blankLine},
    Form{u"format.add_line_numbers", bytes<utf8_bytes::addLineNumbers>},
    Form{u"format.remove_line_numbers", nullptr, Cut::afterNewline},
    Form{u"format.sort_lines", sortLines<false>},
    Form{u"format.sort_lines_desc", sortLines<true>},
    Form{u"format.dedupe_lines", bytes<utf8_bytes::dedupeLines>},
    Form{u"format.reverse", bytes<utf8_bytes::reverse>},
    Form{u"encoding.base64_encode", bytes<utf8_bytes::base64Encode>},
    Form{u"encoding.base64_decode", decoded<utf8_bytes::base64Decode>},
    Form{u"encoding.url_encode", bytes<utf8_bytes::urlEncode>},
    Form{u"encoding.url_decode", decoded<utf8_bytes::urlDecode>},
    Form{u"encoding.html_encode", nullptr, Cut::anywhere},
    // References never hold a line feed, so no step of the decoding spans one.
    Form{u"encoding.html_decode", nullptr, Cut::afterNewline},
    Form{u"encoding.json_escape", nullptr, Cut::anywhere},
    Form{u"encoding.json_unescape", jsonUnescape},
    Form{u"encoding.unicode_escape", nullptr, Cut::anywhere},
    Form{u"encoding.unicode_unescape", unicodeUnescape},
    Form{u"dev.json_format", rewriteJson<json::JsonWriter::Style::indented>},
    Form{u"dev.json_minify", rewriteJson<json::JsonWriter::Style::compact>},
    Form{u"dev.csv_to_json", csvToJson},
    Form{u"dev.json_to_csv", jsonToCsv},
    Form{u"dev.count", bytes<utf8_bytes::count>},
    Form{u"dev.lorem_ipsum", loremIpsum},
    // Addresses hold no white space; each piece lists its own, one a line.
    Form{u"dev.extract_urls", nullptr, Cut::afterNewline, Join::newline},
    Form{u"dev.extract_emails", nullptr, Cut::afterNewline, Join::newline},
    Form{u"markdown.heading_increase", markdownLines},
    Form{u"markdown.heading_decrease", markdownLines},
    Form{u"markdown.strip", markdownLines},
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
            QString* failure, qsizetype pieceBytes)
{
    const Form* form = find(transform.id);
    if (!form)
        return Outcome::declined;
    pieceBytes = std::max<qsizetype>(1, pieceBytes);
    if (form->direct) {
        QString reason;
        const Outcome outcome = form->direct(transform, input, out, pieceBytes, reason);
        if (outcome == Outcome::failed && failure)
            *failure = reason;
        return outcome;
    }
    applyInPieces(transform, input, out, pieceBytes, form->cut, form->join);
    return Outcome::done;
}

} // namespace utf8_transforms
