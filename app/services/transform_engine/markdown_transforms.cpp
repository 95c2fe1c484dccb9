// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/markdown_transforms.h"

#include "app/core/text/text_classes.h"
#include "app/core/text/text_lines.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Rewrites Markdown text one line at a time, either shifting its heading levels or stripping its
// formatting. Both jobs run through mapOutsideFences, which splits the input, tracks fenced blocks
// and hands the lines outside them to a callback. The stripping callback cuts heading and quote
// markers off the front, then sends the line through a chain of replacers, each working on the
// result of the one before. The replacers share replaceMatches for the copying and differ in the
// matcher they give it, which says whether a match starts at a given position.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// ^[ \t]*(```|~~~)
bool isFenceLine(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    const QStringView rest = line.sliced(i);
    return rest.startsWith(u"```") || rest.startsWith(u"~~~");
}

// ECMAScript's "." stops at these, so a heading line may not contain them.
bool isLineTerminator(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029);
}

// Number of "#" of a heading line matching ^(#{1,6})( .*)$, or 0.
qsizetype headingLevel(QStringView line)
{
    qsizetype level = 0;
    while (level < line.size() && line[level] == u'#')
        ++level;
    // All leading "#" have been counted, so seven of them give 7 and are refused here rather than
    // read as six. A space must follow: "#" alone and "#tag" are not headings.
    if (level < 1 || level > 6 || level >= line.size() || line[level] != u' ')
        return 0;
    for (qsizetype i = level; i < line.size(); ++i) {
        if (isLineTerminator(line[i]))
            return 0;
    }
    return level;
}

// Walks the lines with the fence flag: fence lines go to `onFence`, lines inside a
// fence are kept as they are, and the others go to `onLine`.
template <typename OnFence, typename OnLine>
QString mapOutsideFences(const QString& input, OnFence onFence, OnLine onLine)
{
    QString out;
    out.reserve(input.size());
    bool inFence = false;
    bool first = true;
    const auto keep = [&](QStringView line) {
        // The separator goes before every kept line but the first, so a dropped fence line leaves
        // no empty line behind.
        if (!first)
            out.append(u'\n');
        first = false;
        out.append(line);
    };
    for (const QStringView line : text::splitLines(input)) {
        if (isFenceLine(line)) {
            // The flag flips before the callback is asked, so a fence line that is dropped still
            // opens or closes its block. The callback only decides whether the marker line itself
            // stays: shifting keeps it, stripping does not.
            inFence = !inFence;
            if (onFence())
                keep(line);
        } else if (inFence) {
            keep(line);
        } else {
            keep(onLine(line));
        }
    }
    return out;
}

QString shiftHeadings(const QString& input, int shift)
{
    return mapOutsideFences(
        input, [] { return true; },
        [shift](QStringView line) -> QString {
            const qsizetype level = headingLevel(line);
            const qsizetype target = level + shift;
            // Level 0 needs its own test, because 0 + 1 would pass as a valid target. With shift
            // 1, "### x" has target 4 and becomes "####" plus " x", while a level 6 heading has
            // target 7 and stays as it is.
            if (level == 0 || target < 1 || target > 6)
                return line.toString();
            return QString(target, u'#') + line.sliced(level);
        });
}

// The next index of one character at or after a position, for queries whose start
// only moves forward, so a pass over a line stays linear however the matches fail.
class NextIndex {
public:
    NextIndex(QStringView text, QChar c)
        : m_text(text)
        , m_char(c)
    {
    }

    qsizetype from(qsizetype start)
    {
        // The last answer still holds if it lies at or after `start`, or if an earlier search from
        // no later a position found nothing. In "a]b]", from(0) searches and gives 1, from(1)
        // reuses it, and from(2) searches again and gives 3. A start that moved back could get an
        // index that skips a nearer one.
        if (m_found >= start || (m_found == -1 && m_searchedFrom <= start))
            return m_found;
        m_searchedFrom = start;
        m_found = m_text.indexOf(m_char, start);
        return m_found;
    }

private:
    // Only a view, so the string it was built from must outlive this object.
    QStringView m_text;
    QChar m_char;
    // Means "not searched yet". With -1 the first call would take it for a failed search from 0
    // and return -1 without looking.
    qsizetype m_found = -2;
    qsizetype m_searchedFrom = 0;
};

struct Match {
    // Indices into the searched text. What lies between the start of the match and groupStart, and
    // between groupEnd and end, is dropped.
    qsizetype end;        // one past the match
    qsizetype groupStart; // the kept inner text
    qsizetype groupEnd;
};

// Replaces every leftmost, non-overlapping match that `matchAt` finds by its group.
// `lead` is the character every match starts with.
template <typename Matcher>
QString replaceMatches(const QString& input, QChar lead, Matcher matchAt)
{
    const QStringView text(input);
    QString out;
    qsizetype copied = 0;
    for (qsizetype pos = text.indexOf(lead); pos >= 0; pos = text.indexOf(lead, pos)) {
        const std::optional<Match> m = matchAt(pos);
        if (!m) {
            // `copied` stays put, so the refused lead character goes out with the next slice, and
            // the following one gets its own try.
            ++pos;
            continue;
        }
        // Reserving makes the string non-null, which marks that a match was found even while
        // nothing has been written. "[](u)" gives an empty result, and the isNull() test below
        // still tells it from an unchanged input.
        if (out.isNull())
            out.reserve(text.size());
        out.append(text.sliced(copied, pos - copied));
        out.append(text.sliced(m->groupStart, m->groupEnd - m->groupStart));
        // The search resumes after the match, so text that was just kept is not scanned again in
        // this pass.
        copied = pos = m->end;
    }
    if (out.isNull())
        return input;
    out.append(text.sliced(copied));
    return out;
}

// [text](target) and, with `bang`, ![alt](target).
QString replaceInlineLinks(const QString& input, bool bang)
{
    const QStringView text(input);
    NextIndex closeBracket(text, u']');
    NextIndex closeParen(text, u')');
    const qsizetype open = bang ? 1 : 0;
    return replaceMatches(input, bang ? u'!' : u'[', [&](qsizetype pos) -> std::optional<Match> {
        if (bang && (pos + 1 >= text.size() || text[pos + 1] != u'['))
            return std::nullopt;
        // For "[a](b)" at 0, the bracket closes at 2 and the parenthesis at 5, giving Match{6, 1,
        // 2}, which keeps "a". With `bang` the inner text starts one character later.
        const qsizetype close = closeBracket.from(pos + open + 1);
        if (close < 0 || close + 1 >= text.size() || text[close + 1] != u'(')
            return std::nullopt;
        const qsizetype paren = closeParen.from(close + 2);
        if (paren < 0)
            return std::nullopt;
        return Match{paren + 1, pos + open + 1, close};
    });
}

// [text][label]
QString replaceReferenceLinks(const QString& input)
{
    const QStringView text(input);
    // Two cursors on the same character, because the queries interleave. In "[[a][b" the label
    // search starts at 5, and the next text search goes back to 2; a shared cursor would break the
    // rule that starts only grow.
    NextIndex textClose(text, u']');
    NextIndex labelClose(text, u']');
    return replaceMatches(input, u'[', [&](qsizetype pos) -> std::optional<Match> {
        const qsizetype close = textClose.from(pos + 1);
        if (close < 0 || close + 1 >= text.size() || text[close + 1] != u'[')
            return std::nullopt;
        const qsizetype end = labelClose.from(close + 2);
        if (end < 0)
            return std::nullopt;
        return Match{end + 1, pos + 1, close};
    });
}

// <((?:https?://|mailto:)[^>]+)>
QString replaceAutolinks(const QString& input)
{
    const QStringView text(input);
    NextIndex closeAngle(text, u'>');
    return replaceMatches(input, u'<', [&](qsizetype pos) -> std::optional<Match> {
        const QStringView rest = text.sliced(pos + 1);
        qsizetype prefix = 0;
        if (rest.startsWith(u"https://"))
            prefix = 8;
        else if (rest.startsWith(u"http://"))
            prefix = 7;
        else if (rest.startsWith(u"mailto:"))
            prefix = 7;
        if (prefix == 0)
            return std::nullopt;
        const qsizetype contentStart = pos + 1 + prefix;
        const qsizetype close = closeAngle.from(contentStart);
        // Covers both a missing ">" (-1) and an empty address, so "<mailto:>" stays. The group
        // begins before the prefix, so "<mailto:x>" becomes "mailto:x".
        if (close <= contentStart)
            return std::nullopt;
        return Match{close + 1, pos + 1, close};
    });
}

// An index outside the text counts as no letter or digit, so a run at either end of the line
// passes the boundary test.
bool isAlnumAt(QStringView text, qsizetype i)
{
    return i >= 0 && i < text.size() && text::isAsciiAlnum(text[i].unicode());
}

// A run of `width` delimiters, at least one other character, the same run again:
// `code`, *em*, **strong**, ~~strike~~ and, with word boundaries, _em_ and __strong__.
QString replaceDelimited(const QString& input, QChar delimiter, qsizetype width,
                         bool wordBoundaries = false)
{
    const QStringView text(input);
    NextIndex nextDelimiter(text, delimiter);
    const auto runAt = [&](qsizetype at) {
        if (at + width > text.size())
            return false;
        for (qsizetype k = 0; k < width; ++k) {
            if (text[at + k] != delimiter)
                return false;
        }
        return true;
    };
    return replaceMatches(input, delimiter, [&](qsizetype pos) -> std::optional<Match> {
        if (wordBoundaries && isAlnumAt(text, pos - 1))
            return std::nullopt;
        if (!runAt(pos))
            return std::nullopt;
        const qsizetype close = nextDelimiter.from(pos + width);
        // Refuses a missing closer (-1) and an empty inner text. As `close` is the first delimiter
        // after the opening run, the inner text never holds one. For "**a**" with width 2, `close`
        // is 3 and the match is {5, 2, 3}.
        if (close <= pos + width || !runAt(close))
            return std::nullopt;
        // Together with the test before the opening run, this leaves names such as snake_case_name
        // alone.
        if (wordBoundaries && isAlnumAt(text, close + width))
            return std::nullopt;
        return Match{close + width, pos + width, close};
    });
}

QString stripInline(QStringView line)
{
    qsizetype cut = 0;
    // ^[ \t]*#{1,6}[ \t]+
    {
        qsizetype i = 0;
        while (i < line.size() && isBlank(line[i]))
            ++i;
        qsizetype hashes = 0;
        while (i + hashes < line.size() && line[i + hashes] == u'#')
            ++hashes;
        qsizetype j = i + hashes;
        if (hashes >= 1 && hashes <= 6 && j < line.size() && isBlank(line[j])) {
            while (j < line.size() && isBlank(line[j]))
                ++j;
            cut = j;
        }
    }
    // ^[ \t]*(?:>[ \t]?)+
    {
        // Starts where the heading marker ended, so "# > x" loses both markers. If no ">" follows,
        // `cut` does not move and the indentation stays.
        qsizetype i = cut;
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i < line.size() && line[i] == u'>') {
            while (i < line.size() && line[i] == u'>') {
                ++i;
                // At most one blank goes with each ">", so "> > x" becomes "x" but ">  x" keeps
                // one space.
                if (i < line.size() && isBlank(line[i]))
                    ++i;
            }
            cut = i;
        }
    }
    QString s = line.sliced(cut).toString();
    // Images go before links: the link pass would turn "![a](b)" into "!a". It also lets
    // "[![a](b)](c)" shrink to "[a](c)" and then to "a".
    s = replaceInlineLinks(s, true);
    s = replaceInlineLinks(s, false);
    s = replaceReferenceLinks(s);
    s = replaceAutolinks(s);
    s = replaceDelimited(s, u'`', 1);
    // Longer runs go first. If the single star came before the double, "**a**" would become "*a*",
    // which the double pass no longer matches. The underscores below follow the same order.
    s = replaceDelimited(s, u'*', 3);
    s = replaceDelimited(s, u'*', 2);
    s = replaceDelimited(s, u'*', 1);
    s = replaceDelimited(s, u'~', 2);
    s = replaceDelimited(s, u'_', 3, true);
    s = replaceDelimited(s, u'_', 2, true);
    s = replaceDelimited(s, u'_', 1, true);
    return s;
}

QString stripMarkdown(const QString& input)
{
    return mapOutsideFences(
        input, [] { return false; }, stripInline);
}

} // namespace

const QList<TransformDefinition>& markdownTransforms()
{
    using C = TransformCategory;
    // Filled on the first call; if threads race for it, the language lets one build the list while
    // the others wait.
    static const QList<TransformDefinition> transforms{
        TransformDefinition::instant(
            u"markdown.heading_increase"_s, u"Increase Heading Level"_s,
            u"Add a # to each Markdown heading, e.g. # Title → ## Title (max level 6)"_s,
            C::markdown,
            {u"markdown"_s, u"heading"_s, u"demote"_s, u"deeper"_s, u"h1"_s, u"h2"_s, u"pound"_s,
             u"hash"_s},
            [](const QString& s) { return shiftHeadings(s, 1); }),
        TransformDefinition::instant(
            u"markdown.heading_decrease"_s, u"Decrease Heading Level"_s,
            u"Remove a # from each Markdown heading, e.g. ## Title → # Title (min level 1)"_s,
            C::markdown,
            {u"markdown"_s, u"heading"_s, u"promote"_s, u"shallower"_s, u"h1"_s, u"h2"_s,
             u"pound"_s, u"hash"_s},
            [](const QString& s) { return shiftHeadings(s, -1); }),
        TransformDefinition::instant(
            u"markdown.strip"_s, u"Strip Markdown Formatting"_s,
            u"Remove Markdown formatting (bold, italic, headings, links, code), leaving plain "
            u"text"_s,
            C::markdown,
            {u"markdown"_s, u"strip"_s, u"plain text"_s, u"remove formatting"_s, u"unformat"_s},
            stripMarkdown),
    };
    return transforms;
}
