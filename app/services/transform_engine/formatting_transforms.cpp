// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/formatting_transforms.h"

#include "app/core/text/case_mapping.h"
#include "app/core/text/text_classes.h"
#include "app/core/text/text_lines.h"
#include "app/core/text/utf16_writer.h"
#include "app/services/transform_engine/line_sorter.h"

#include <QSet>

#include <algorithm>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Applies `edit` to every line (split at line feeds) and joins the results.
template <typename Edit>
QString mapLines(const QString& input, Edit edit)
{
    // `edit` appends its version of the line to `out` itself, which avoids a temporary string for
    // each line. There is one more line than there are line feeds: "a\n" gives "a" and "", and
    // empty input still calls `edit` once with an empty line. A "\r" before the line feed is part
    // of the line passed on.
    QString out;
    out.reserve(input.size());
    const QStringView text(input);
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = text.indexOf(u'\n', start);
        edit(out, text.sliced(start, (lf < 0 ? text.size() : lf) - start));
        // The last piece has no line feed, so none is added and the number of line feeds stays the
        // same.
        if (lf < 0)
            break;
        out.append(u'\n');
        start = lf + 1;
    }
    return out;
}

QString trimLines(const QString& input)
{
    return mapLines(input, [](QString& out, QStringView line) { out.append(text::trimmed(line)); });
}

QString removeExtraSpaces(const QString& input)
{
    QString out;
    out.reserve(input.size());
    // A run is written as one space at its first blank, even if that is a lone tab, and the rest
    // is skipped. Line feeds are not blanks: they end the run, and indentation shrinks to one
    // space rather than vanishing. "a \t b" becomes "a b".
    bool inRun = false;
    for (const QChar c : input) {
        const bool blank = c == u' ' || c == u'\t';
        if (blank && inRun)
            continue;
        out.append(blank ? QChar(u' ') : c);
        inRun = blank;
    }
    return out;
}

QString removeBlankLines(const QString& input)
{
    QList<QStringView> kept;
    for (const QStringView line : text::splitLines(input)) {
        // Trimming serves the test alone; the untrimmed line is kept, with its indentation. The
        // kept views point into `input`.
        if (!text::trimmed(line).isEmpty())
            kept.append(line);
    }
    return text::joinLines(kept);
}

QString normalizeLineEndings(const QString& input)
{
    if (!input.contains(u'\r'))
        return input;
    QString out;
    out.reserve(input.size());
    const qsizetype n = input.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = input[i];
        if (c == u'\r') {
            out.append(u'\n');
            // Takes the line feed of a "\r\n" pair along, so the pair gives one break. "\r\r\n"
            // gives two: one for the lone "\r", one for the pair.
            if (i + 1 < n && input[i + 1] == u'\n')
                ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Removes every match of <[^>]*>, across lines.
QString stripHtmlTags(const QString& input)
{
    const QStringView text(input);
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    // Searching from `copied` resumes after the last ">", so a "<" inside a match does not open
    // another one. In "a<b<c>d" the match runs from 1 to 5 and "ad" is left. Comparison signs in
    // plain text match as well: "1 < 2 > 0" loses "< 2 >".
    for (qsizetype open = text.indexOf(u'<'); open >= 0; open = text.indexOf(u'<', copied)) {
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0)
            break; // no ">" left: no later "<" can match either
        out.append(text.sliced(copied, open - copied));
        copied = close + 1;
    }
    out.append(text.sliced(copied));
    return out;
}

// Length of a line break (\r?\n) at `i`, or 0.
qsizetype lineBreakAt(QStringView text, qsizetype i)
{
    // `i` may equal the text's size, as after skipping trailing blanks in unwrap; the answer is
    // then 0. A "\r" without a line feed is no break.
    if (i < text.size() && text[i] == u'\n')
        return 1;
    if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
        return 2;
    return 0;
}

QString unwrap(const QString& input)
{
    const QStringView text(input);
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    // `anyParagraph` tells whether something has been written at all, `paragraphHasLine` whether
    // the current paragraph has. Together they choose what goes before the next line: nothing, a
    // blank line or a space.
    bool anyParagraph = false;
    bool paragraphHasLine = false;
    const auto addLine = [&](QStringView line) {
        const QStringView t = text::trimmed(line);
        // Blank lines write nothing and leave both flags alone. As the separator is written only
        // with the next non-blank line, the result neither starts nor ends with one, and several
        // blank lines in a row count as a single paragraph break.
        if (t.isEmpty())
            return;
        if (paragraphHasLine) {
            out.append(u' ');
        } else {
            if (anyParagraph)
                out.append(u"\n\n");
            anyParagraph = true;
            paragraphHasLine = true;
        }
        out.append(t);
    };

    // Paragraph breaks are \r?\n[ \t]*\r?\n; inside a paragraph lines break at \r?\n.
    qsizetype lineStart = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype first = lineBreakAt(text, i);
        if (first == 0) {
            ++i;
            continue;
        }
        // Looks past this break and any blanks for a second one. In "a\nb\n \nc" the break at 1 is
        // followed by "b", so the lines join as "a b"; the one at 3 is followed by a space and the
        // break at 5, so "c" starts a new paragraph: "a b\n\nc".
        qsizetype k = i + first;
        while (k < n && (text[k] == u' ' || text[k] == u'\t'))
            ++k;
        const qsizetype second = lineBreakAt(text, k);
        addLine(text.sliced(lineStart, i - lineStart));
        if (second > 0) {
            paragraphHasLine = false;
            i = k + second;
        } else {
            // Skips just the break; blanks that follow belong to the next line and are trimmed in
            // addLine.
            i += first;
        }
        lineStart = i;
    }
    addLine(text.sliced(lineStart));
    return out;
}

QString addLineNumbers(const QString& input)
{
    const QList<QStringView> lines = text::splitLines(input);
    // The digits of the last number set the width, and shorter numbers are padded on the left so
    // the text lines up: with 12 lines the first prefix is " 1. ".
    const qsizetype width = QString::number(lines.size()).size();
    QString out;
    out.reserve(input.size() + lines.size() * (width + 3));
    qsizetype number = 0;
    for (const QStringView line : lines) {
        if (number > 0)
            out.append(u'\n');
        const QString digits = QString::number(++number);
        text::appendRepeated(out, QChar(u' '), width - digits.size());
        out.append(digits);
        out.append(u". ");
        out.append(line);
    }
    return out;
}

// Removes the first match of ^[ \t]*\d+[.):]?[ \t]? from every line.
QString removeLineNumbers(const QString& input)
{
    return mapLines(input, [](QString& out, QStringView line) {
        // The blank, digit and mark steps take the pattern's parts in order, each as long as it
        // matches. The mark is optional, so "2024 report" becomes "report".
        qsizetype i = 0;
        const qsizetype n = line.size();
        while (i < n && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        // A line without a number goes out whole, including the indentation skipped above.
        if (i == n || !text::isAsciiDigit(line[i].unicode())) {
            out.append(line);
            return;
        }
        while (i < n && text::isAsciiDigit(line[i].unicode()))
            ++i;
        if (i < n && (line[i] == u'.' || line[i] == u')' || line[i] == u':'))
            ++i;
        // At most one blank goes, so indentation behind the number survives: "1.   x" becomes "
        // x", and a prefix from addLineNumbers is removed exactly.
        if (i < n && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        out.append(line.sliced(i));
    });
}

// The lines of [begin, end) whose lower-casing changes more than the ASCII letters (which
// the sorter folds as it reads), lower-cased one after another into `text`.
struct LoweredLines {
    QString text;
    std::vector<std::pair<qsizetype, qsizetype>> ends; // line index, end of its form in text
};

LoweredLines lowerLines(const QList<QStringView>& lines, qsizetype begin, qsizetype end)
{
    LoweredLines lowered;
    for (qsizetype i = begin; i < end; ++i) {
        if (text::mayLowerBeyondAscii(lines[i])) {
            text::appendLowerFull(lowered.text, lines[i]);
            lowered.ends.emplace_back(i, lowered.text.size());
        }
    }
    return lowered;
}

QString sortLines(const QString& input, bool descending)
{
    // The keys are the lower-cased lines (lower-casing never adds or removes line feeds,
    // and the final sigma's context ends at one). Most lines need no copy: the sorter
    // reads A-Z as a-z. Only the others are lower-cased, each half of a large text on its
    // own thread, so the text is never held twice.
    const QList<QStringView> lines = text::splitLines(input);
    LoweredLines lowered[2];
    // From 1,048,576 units on, the work is split by line count. The threads only read `lines` and
    // write separate elements of `lowered`, so they need no lock, but the join has to come before
    // `lowered` is read.
    if (input.size() >= (1 << 20)) {
        const qsizetype half = lines.size() / 2;
        std::thread second([&] { lowered[1] = lowerLines(lines, half, lines.size()); });
        lowered[0] = lowerLines(lines, 0, half);
        second.join();
    } else {
        lowered[0] = lowerLines(lines, 0, lines.size());
    }

    // Shares the line table until a line's key differs from the line.
    QList<QStringView> keys = lines;
    for (const LoweredLines& part : lowered) {
        qsizetype from = 0;
        for (const auto& [line, to] : part.ends) {
            // The first write detaches `keys` from `lines`, copying views and not text. The new
            // views point into `lowered`, which must stay unchanged until the sort is done.
            keys[line] = QStringView(part.text).sliced(from, to - from);
            from = to;
        }
    }
    // `order` holds line indexes, so the original lines are written below with their case intact.
    // Lines with equal keys keep their input order in both directions: "b" before "B" stays that
    // way for A-Z and Z-A.
    const std::vector<qsizetype> order = sortedOrder(
        keys.size(), [&keys](qsizetype i) { return keys[i]; }, descending);

    QString out;
    {
        // The output is the same lines and separators in another order, so the input's size is the
        // size to write. The inner scope ends the writer's life before `out` is returned.
        text::Utf16Writer writer(out, input.size());
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0)
                writer.put(u'\n');
            writer.put(lines[order[i]]);
        }
    }
    return out;
}

QString dedupeLines(const QString& input)
{
    const QList<QStringView> lines = text::splitLines(input);
    // Views hash and compare by content, so equal lines at different places match. The comparison
    // is exact: case and trailing blanks count, and "a" and "a " are both kept. `input` must
    // outlive the views.
    QSet<QStringView> seen;
    seen.reserve(lines.size());
    QList<QStringView> kept;
    kept.reserve(lines.size());
    for (const QStringView line : lines) {
        if (!seen.contains(line)) {
            seen.insert(line);
            kept.append(line);
        }
    }
    return text::joinLines(kept);
}

// Reverses code points: a surrogate pair stays in order, anything else is one unit.
QString reverseText(const QString& input)
{
    const qsizetype n = input.size();
    QString out(n, Qt::Uninitialized);
    const char16_t* src = QStringView(input).utf16();
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    qsizetype w = 0;
    for (qsizetype i = n - 1; i >= 0; --i) {
        // Going backwards, the low half of a pair is met first; both halves are then written in
        // their original order and the index steps once more. The units a, D83D, DE00 become D83D,
        // DE00, a. The test on `i` guards the read before the first unit, and a lone surrogate is
        // copied like any other unit.
        if (text::isLowSurrogate(src[i]) && i > 0 && text::isHighSurrogate(src[i - 1])) {
            dst[w++] = src[i - 1];
            dst[w++] = src[i];
            --i;
        } else {
            dst[w++] = src[i];
        }
    }
    return out;
}

} // namespace

const QList<TransformDefinition>& formattingTransforms()
{
    using C = TransformCategory;
    // Most entries name their function directly; the two sorts go through lambdas that fix the
    // direction, as sortLines takes a second argument.
    static const QList<TransformDefinition> transforms{
        TransformDefinition::instant(u"format.trim"_s, u"Trim Whitespace"_s,
                                     u"Remove leading and trailing whitespace from each line"_s,
                                     C::formatting, {u"trim"_s, u"strip"_s, u"whitespace"_s},
                                     trimLines),
        TransformDefinition::instant(
            u"format.remove_extra_spaces"_s, u"Remove Extra Spaces"_s,
            u"Collapse runs of spaces and tabs within each line to one"_s, C::formatting,
            {u"extra"_s, u"spaces"_s, u"collapse"_s, u"squeeze"_s, u"whitespace"_s},
            removeExtraSpaces),
        TransformDefinition::instant(u"format.remove_blank_lines"_s, u"Remove Blank Lines"_s,
                                     u"Remove all empty or whitespace-only lines"_s, C::formatting,
                                     {u"blank"_s, u"empty"_s, u"remove lines"_s}, removeBlankLines),
        TransformDefinition::instant(
            u"format.normalize_line_endings"_s, u"Normalize Line Endings"_s,
            u"Convert Windows (CRLF) and old-Mac (CR) line endings to LF"_s, C::formatting,
            {u"crlf"_s, u"lf"_s, u"line endings"_s, u"newlines"_s, u"eol"_s, u"unix"_s},
            normalizeLineEndings),
        TransformDefinition::instant(
            u"format.strip_html"_s, u"Strip HTML Tags"_s,
            u"Remove all HTML/XML tags, leaving the text content"_s, C::formatting,
            {u"html"_s, u"tags"_s, u"strip"_s, u"xml"_s, u"markup"_s}, stripHtmlTags),
        TransformDefinition::instant(
            u"format.unwrap"_s, u"Unwrap Text"_s,
            u"Join wrapped lines within each paragraph into a single line"_s, C::formatting,
            {u"unwrap"_s, u"rewrap"_s, u"join lines"_s, u"paragraph"_s, u"reflow"_s}, unwrap),
        TransformDefinition::instant(u"format.add_line_numbers"_s, u"Add Line Numbers"_s,
                                     u"Prefix each line with its line number"_s, C::formatting,
                                     {u"line numbers"_s, u"number lines"_s, u"enumerate"_s},
                                     addLineNumbers),
        TransformDefinition::instant(u"format.remove_line_numbers"_s, u"Remove Line Numbers"_s,
                                     u"Strip a leading line number from each line"_s, C::formatting,
                                     {u"line numbers"_s, u"unnumber"_s, u"strip numbers"_s},
                                     removeLineNumbers),
        TransformDefinition::instant(u"format.sort_lines"_s, u"Sort Lines A-Z"_s,
                                     u"Sort all lines alphabetically (case-insensitive)"_s,
                                     C::formatting,
                                     {u"sort"_s, u"alphabetical"_s, u"order"_s, u"a-z"_s},
                                     [](const QString& s) { return sortLines(s, false); }),
        TransformDefinition::instant(
            u"format.sort_lines_desc"_s, u"Sort Lines Z-A"_s,
            u"Sort all lines reverse-alphabetically (case-insensitive)"_s, C::formatting,
            {u"sort"_s, u"reverse"_s, u"descending"_s, u"order"_s, u"z-a"_s},
            [](const QString& s) { return sortLines(s, true); }),
        TransformDefinition::instant(
            u"format.dedupe_lines"_s, u"Deduplicate Lines"_s,
            u"Remove duplicate lines, keeping the first occurrence"_s, C::formatting,
            {u"dedupe"_s, u"duplicate"_s, u"unique"_s, u"distinct"_s}, dedupeLines),
        TransformDefinition::instant(
            u"format.reverse"_s, u"Reverse Text"_s, u"Reverse the order of all characters"_s,
            C::formatting, {u"reverse"_s, u"backwards"_s, u"mirror"_s, u"flip"_s}, reverseText),
    };
    return transforms;
}
