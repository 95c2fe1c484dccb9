// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/developer_transforms.h"

#include "app/core/json/json_document.h"
#include "app/core/json/json_writer.h"
#include "app/core/text/text_classes.h"
#include "app/core/text/text_lines.h"
#include "app/services/transform_engine/csv_parser.h"

#include <QHash>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Turns a whole input text into a result text: JSON rendering, counting, filler text, URL and
// email extraction, and conversion between CSV and JSON. The table at the end binds each function
// to an id, title and keywords. Functions that can fail return an InstantResult, the others a
// plain QString. The JSON functions parse into a JsonDocument first and refuse invalid input,
// while csvToJson pulls records one by one from a CsvReader; JSON output goes through a JsonWriter
// that appends to a QString. The functions share only constants and ready-made errors, so they can
// run in any order.
const InstantResult kInvalidJson = InstantResult::failed(u"invalid JSON input"_s);

// Results past this many code units (1 GiB of text) are refused rather than built: an
// indented rendering of a deeply nested document grows with the square of its depth.
constexpr qsizetype kMaxResultSize = qsizetype(512) * 1024 * 1024;

const InstantResult& resultTooLarge()
{
    static const InstantResult error = InstantResult::failed(u"result would be too large"_s);
    return error;
}

// Parses before writing, so invalid input produces no partial output. A false result from write is
// reported as the size limit being passed, and the text built so far is dropped.
InstantResult writeJson(const QString& input, json::JsonWriter::Style style)
{
    const json::JsonDocument document = json::JsonDocument::parse(input);
    if (!document.isValid())
        return kInvalidJson;
    QString out;
    // Only a first guess that saves regrowth: indentation makes the text longer, by an amount that
    // depends on nesting, and the string still grows when the guess is too low.
    out.reserve(style == json::JsonWriter::Style::compact ? input.size() : input.size() * 2);
    json::JsonWriter writer(out, style);
    if (!document.write(writer, out, kMaxResultSize))
        return resultTooLarge();
    return out;
}

// Counts in separate passes over the text: code points and white space, then words, then lines.
// For "a b" followed by a line feed it reports 4 characters, 2 without spaces, 2 words and 2
// lines, since a final line feed opens another line. Empty input has 0 lines.
QString countText(const QString& input)
{
    qsizetype codePoints = 0;
    qsizetype spaces = 0;
    const qsizetype n = input.size();
    const char16_t* s = QStringView(input).utf16();
    for (qsizetype i = 0; i < n; ++i) {
        ++codePoints;
        // A valid surrogate pair counts as one character, so its second half is skipped. A lone
        // surrogate still counts as one.
        if (text::isHighSurrogate(s[i]) && i + 1 < n && text::isLowSurrogate(s[i + 1]))
            ++i;
        else if (text::isEcmaSpace(s[i]))
            ++spaces;
    }
    qsizetype words = 0;
    const QStringView trimmed = text::trimmed(input);
    if (!trimmed.isEmpty()) {
        words = 1;
        // Trimming removes every \s character at both ends, so each run of \s inside
        // separates two pieces.
        for (qsizetype i = 0; i + 1 < trimmed.size(); ++i) {
            // A word starts where white space is followed by something else, so a run of several
            // spaces adds one word, not several. The first word has no such boundary, hence the
            // start at 1.
            if (text::isEcmaSpace(trimmed[i].unicode()) &&
                !text::isEcmaSpace(trimmed[i + 1].unicode()))
                ++words;
        }
    }
    const qsizetype lines = input.isEmpty() ? 0 : input.count(u'\n') + 1;
    return u"Characters: "_s + QString::number(codePoints) + u"\nCharacters (no spaces): "_s +
           QString::number(codePoints - spaces) + u"\nWords: "_s + QString::number(words) +
           u"\nLines: "_s + QString::number(lines);
}

// Reads the text as an integer: optional sign, decimal digits or 0x and hex digits.
// Values too large for 64 bits saturate, which the clamp below makes harmless.
std::optional<qint64> parseInteger(QStringView s)
{
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s = s.sliced(1);
    }
    int base = 10;
    // Requires at least one character after the prefix. A bare "0x" therefore stays in base 10 and
    // is rejected at the x, while "-0x1F" gives -(1 * 16 + 15) = -31.
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        base = 16;
        s = s.sliced(2);
    }
    if (s.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (base == 10 ? !text::isAsciiDigit(u) : !text::isHexDigit(u))
            return std::nullopt;
        // Once value reaches 2^56 further digits are checked but no longer added. The largest
        // value that can arise is (2^56 - 1) * 16 + 15 = 2^60 - 1, so neither the multiplication
        // nor the negation below can overflow.
        if (value < (qint64(1) << 56))
            value = value * base + text::hexValue(u);
    }
    return negative ? -value : value;
}

QString loremIpsum(const QString& input)
{
    static const std::array<QString, 4> paragraphs{
        u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
        u"incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
        u"exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat."_s,
        u"Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu "
        u"fugiat nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa "
        u"qui officia deserunt mollit anim id est laborum."_s,
        u"Sed ut perspiciatis unde omnis iste natus error sit voluptatem accusantium "
        u"doloremque laudantium, totam rem aperiam, eaque ipsa quae ab illo inventore "
        u"veritatis et quasi architecto beatae vitae dicta sunt explicabo."_s,
        u"Nemo enim ipsam voluptatem quia voluptas sit aspernatur aut odit aut fugit, sed quia "
        u"consequuntur magni dolores eos qui ratione voluptatem sequi nesciunt. Neque porro "
        u"quisquam est, qui dolorem ipsum quia dolor sit amet."_s,
    };
    const std::optional<qint64> requested = parseInteger(text::trimmed(input));
    // Input that is not an integer, empty input included, gives 3 paragraphs. Numbers are forced
    // into 1 to 50, so "0" and "-5" give 1 and "1000" gives 50, which also bounds the size of the
    // output.
    const qint64 count = requested ? std::clamp<qint64>(*requested, 1, 50) : 3;
    QString out;
    for (qint64 i = 0; i < count; ++i) {
        if (i > 0)
            out.append(u"\n\n");
        // The four texts repeat in order: a count of 6 yields paragraphs 0, 1, 2, 3, 0, 1.
        out.append(paragraphs[size_t(i % 4)]);
    }
    return out;
}

// Only the text side is folded, so lowerWord must already be in lower case. The length test comes
// first and keeps text[at + k] within bounds near the end of the text.
bool matchesIgnoringAsciiCase(QStringView text, qsizetype at, QStringView lowerWord)
{
    if (text.size() - at < lowerWord.size())
        return false;
    for (qsizetype k = 0; k < lowerWord.size(); ++k) {
        char16_t c = text[at + k].unicode();
        if (text::isAsciiUpper(c))
            c = char16_t(c + 32);
        if (c != lowerWord[k].unicode())
            return false;
    }
    return true;
}

bool isUrlChar(char16_t c)
{
    return !(text::isEcmaSpace(c) || c == u'<' || c == u'>' || c == u'"' || c == u'\'' ||
             c == u')' || c == u']');
}

// Every match of (?:https?://|www\.)[^\s<>"')\]]+, case-insensitively, one per line.
QString extractUrls(const QString& input)
{
    const QStringView text(input);
    const qsizetype n = text.size();
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // All accepted prefixes start with h or w, so this cheap test spares most characters the
        // three comparisons below.
        if (c != u'h' && c != u'H' && c != u'w' && c != u'W')
            continue;
        qsizetype prefix = 0;
        if (matchesIgnoringAsciiCase(text, i, u"https://"))
            prefix = 8;
        else if (matchesIgnoringAsciiCase(text, i, u"http://"))
            prefix = 7;
        else if (matchesIgnoringAsciiCase(text, i, u"www."))
            prefix = 4;
        if (prefix == 0)
            continue;
        qsizetype end = i + prefix;
        while (end < n && isUrlChar(text[end].unicode()))
            ++end;
        // A prefix with nothing usable after it is no match. Scanning goes on at the next
        // character, not after the prefix.
        if (end == i + prefix)
            continue;
        if (!out.isEmpty())
            out.append(u'\n');
        out.append(text.sliced(i, end - i));
        i = end - 1;
    }
    return out;
}

bool isEmailLocalChar(char16_t c)
{
    return text::isAsciiAlnum(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-';
}

bool isEmailDomainChar(char16_t c)
{
    return text::isAsciiAlnum(c) || c == u'.' || c == u'-';
}

// Every match of [A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,}, one per line.
QString extractEmails(const QString& input)
{
    const QStringView text(input);
    const qsizetype n = text.size();
    QString out;
    qsizetype searchFrom = 0;
    for (qsizetype at = text.indexOf(u'@'); at >= 0; at = text.indexOf(u'@', at + 1)) {
        qsizetype start = at;
        while (start > searchFrom && isEmailLocalChar(text[start - 1].unicode()))
            --start;
        if (start == at)
            continue;
        qsizetype domainEnd = at + 1;
        while (domainEnd < n && isEmailDomainChar(text[domainEnd].unicode()))
            ++domainEnd;
        // The domain run backtracks to its last point that has at least one character
        // before it and two letters after it.
        qsizetype end = -1;
        for (qsizetype dot = domainEnd - 3; dot > at + 1; --dot) {
            if (text[dot] == u'.' && text::isAsciiAlpha(text[dot + 1].unicode()) &&
                text::isAsciiAlpha(text[dot + 2].unicode())) {
                end = dot + 1;
                while (end < n && text::isAsciiAlpha(text[end].unicode()))
                    ++end;
                break;
            }
        }
        if (end < 0)
            continue;
        if (!out.isEmpty())
            out.append(u'\n');
        out.append(text.sliced(start, end - start));
        searchFrom = end;
        at = end - 1;
    }
    return out;
}

// The first record supplies the member names and each later one becomes an object. All values are
// written as JSON strings, so 12 in a cell becomes "12". Blank input gives an empty array, as does
// a header with no records after it.
InstantResult csvToJson(const QString& input)
{
    if (text::trimmed(input).isEmpty())
        return u"[]"_s;
    CsvReader reader(input);
    if (!reader.next())
        return u"[]"_s;
    // Each distinct header name keeps its first position and takes its value from the
    // last column of that name.
    QStringList names;
    QList<qsizetype> sourceColumn;
    QHash<QString, qsizetype> nameSlot;
    const QList<QStringView>& header = reader.fields();
    for (qsizetype c = 0; c < header.size(); ++c) {
        // Copied into a QString because the views in header last only until the next call to
        // reader.next(), while the names are needed for every record.
        const QString name = header[c].toString();
        const auto found = nameSlot.constFind(name);
        if (found != nameSlot.constEnd()) {
            // names and sourceColumn run in parallel, and a repeated name only moves its source.
            // The header "id,name,id" gives names id, name with columns 2, 1, so the record
            // "1,x,2" takes its id from the last cell.
            sourceColumn[*found] = c;
        } else {
            nameSlot.insert(name, names.size());
            names.append(name);
            sourceColumn.append(c);
        }
    }
    QString out;
    out.reserve(input.size() * 2);
    json::JsonWriter writer(out, json::JsonWriter::Style::indented);
    writer.beginArray();
    while (reader.next()) {
        const QList<QStringView>& record = reader.fields();
        if (record.size() == 1 && record.front().isEmpty())
            continue; // a blank line
        writer.beginObject();
        for (qsizetype k = 0; k < names.size(); ++k) {
            writer.key(names[k]);
            const qsizetype c = sourceColumn[k];
            // A record shorter than the header passes an empty view for the missing columns. Cells
            // beyond the header have no entry in sourceColumn and are left out.
            writer.string(c < record.size() ? record[c] : QStringView());
        }
        writer.endObject();
        // Checked after each record, so the text can pass the limit by at most one record before
        // the work stops.
        if (out.size() > kMaxResultSize)
            return resultTooLarge();
    }
    writer.endArray();
    return out;
}

// Quotes a field only when it holds a comma, a quote or a line break, doubling the quotes inside:
// a"b is written as "a""b". This matches how CsvReader undoes quoting.
void appendCsvField(QString& out, QStringView field)
{
    bool quote = false;
    for (const QChar c : field) {
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out.append(field);
        return;
    }
    out.append(u'"');
    for (const QChar c : field) {
        if (c == u'"')
            out.append(u'"');
        out.append(c);
    }
    out.append(u'"');
}

// The text of one JSON value for a CSV cell. Null becomes an empty cell and a string loses its
// JSON quotes; other values, nested arrays and objects included, are rendered as compact JSON. CSV
// quoting is left to appendCsvField.
QString fieldText(const json::JsonDocument& document, json::JsonDocument::NodeIndex node)
{
    QString text;
    switch (document.type(node)) {
    case json::NodeType::null:
        break;
    case json::NodeType::string:
        text = document.stringValue(node);
        break;
    default: {
        json::JsonWriter writer(text, json::JsonWriter::Style::compact);
        document.write(writer, text, kMaxResultSize, node);
        break;
    }
    }
    return text;
}

// Goes over the rows twice, because a later object may bring a new column and the header has to
// come first. For [{"a":1},{"b":2}] the columns are a, b and the lines are "a,b", "1," and ",2".
// An empty array gives empty text.
InstantResult jsonToCsv(const QString& input)
{
    const json::JsonDocument document = json::JsonDocument::parse(input);
    if (!document.isValid())
        return kInvalidJson;
    const auto root = document.root();
    if (document.type(root) != json::NodeType::array)
        return InstantResult::failed(u"expected a JSON array of objects"_s);

    QStringList columns;
    QHash<QString, qsizetype> columnIndex;
    const std::uint32_t rows = document.size(root);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const auto element = document.element(root, r);
        if (document.type(element) != json::NodeType::object)
            continue;
        for (std::uint32_t m = 0; m < document.size(element); ++m) {
            const QString name = document.stringValue(document.memberName(element, m));
            // Columns keep the order in which their names first appear across all objects;
            // columnIndex maps a name to its position in that order.
            if (!columnIndex.contains(name)) {
                columnIndex.insert(name, columns.size());
                columns.append(name);
            }
        }
    }

    QString out;
    out.reserve(input.size());
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c > 0)
            out.append(u',');
        appendCsvField(out, columns[c]);
    }
    QList<QString> fields(columns.size());
    for (std::uint32_t r = 0; r < rows; ++r) {
        // The break goes before each row, so the output does not end with one.
        out.append(u'\n');
        const auto element = document.element(root, r);
        // The list is reused for each row, so it must be cleared, or a member missing here would
        // show the value of an earlier row. An element that is not an object stays as a row of
        // empty cells, which keeps rows and elements in step.
        std::fill(fields.begin(), fields.end(), QString());
        if (document.type(element) == json::NodeType::object) {
            for (std::uint32_t m = 0; m < document.size(element); ++m) {
                const QString name = document.stringValue(document.memberName(element, m));
                // The first pass entered every name in columnIndex, so this lookup cannot fall
                // back to the default of 0. A name repeated within one object overwrites the
                // earlier value.
                fields[columnIndex.value(name)] =
                    fieldText(document, document.memberValue(element, m));
            }
        }
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (c > 0)
                out.append(u',');
            appendCsvField(out, fields[c]);
        }
        if (out.size() > kMaxResultSize)
            return resultTooLarge();
    }
    return out;
}

} // namespace

// The list is a function-local static, built on the first call, and the returned reference stays
// valid until the program shuts down. instantChecked goes with the functions that return an
// InstantResult, instant with those that return plain text and have no failure to report.
const QList<TransformDefinition>& developerTransforms()
{
    using C = TransformCategory;
    using Style = json::JsonWriter::Style;
    static const QList<TransformDefinition> transforms{
        TransformDefinition::instantChecked(
            u"dev.json_format"_s, u"JSON Format"_s, u"Pretty-print JSON with indentation"_s,
            C::developer, {u"json"_s, u"format"_s, u"pretty"_s, u"beautify"_s, u"indent"_s},
            [](const QString& s) { return writeJson(s, Style::indented); }),
        TransformDefinition::instantChecked(
            u"dev.json_minify"_s, u"JSON Minify"_s,
            u"Compact JSON onto a single line, removing whitespace"_s, C::developer,
            {u"json"_s, u"minify"_s, u"compact"_s, u"compress"_s, u"uglify"_s},
            [](const QString& s) { return writeJson(s, Style::compact); }),
        TransformDefinition::instant(
            u"dev.count"_s, u"Count Characters / Words / Lines"_s,
            u"Report character, word and line counts for the text"_s, C::developer,
            {u"count"_s, u"characters"_s, u"words"_s, u"lines"_s, u"length"_s, u"stats"_s},
            countText),
        TransformDefinition::instant(
            u"dev.lorem_ipsum"_s, u"Generate Lorem Ipsum"_s,
            u"Generate placeholder text (enter a number to pick how many paragraphs)"_s,
            C::developer, {u"lorem"_s, u"ipsum"_s, u"placeholder"_s, u"dummy"_s, u"filler"_s},
            loremIpsum),
        TransformDefinition::instant(u"dev.extract_urls"_s, u"Extract URLs"_s,
                                     u"List every URL found in the text, one per line"_s,
                                     C::developer, {u"extract"_s, u"urls"_s, u"links"_s, u"http"_s},
                                     extractUrls),
        TransformDefinition::instant(
            u"dev.extract_emails"_s, u"Extract Emails"_s,
            u"List every email address found in the text, one per line"_s, C::developer,
            {u"extract"_s, u"emails"_s, u"addresses"_s, u"mail"_s}, extractEmails),
        TransformDefinition::instantChecked(
            u"dev.csv_to_json"_s, u"CSV to JSON"_s,
            u"Convert CSV (with a header row) to a JSON array of objects"_s, C::developer,
            {u"csv"_s, u"json"_s, u"convert"_s, u"table"_s}, csvToJson),
        TransformDefinition::instantChecked(
            u"dev.json_to_csv"_s, u"JSON to CSV"_s,
            u"Convert a JSON array of objects to CSV with a header row"_s, C::developer,
            {u"json"_s, u"csv"_s, u"convert"_s, u"table"_s}, jsonToCsv),
    };
    return transforms;
}
