// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/diff_tokens.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace diff_tokens {

namespace {

struct Cluster {
    qsizetype start = -1;
    qsizetype end = -1;
    Kind kind = Kind::symbol;
};

char32_t codePointAt(QStringView text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text[i + 1].unicode()))
        return QChar::surrogateToUcs4(u, text[i + 1].unicode());
    return u;
}

// Scripts whose words are not separated by spaces: without a dictionary the only honest
// unit is the character.
bool writtenWithoutSpaces(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Yi:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
    case QChar::Script_Tibetan:
    case QChar::Script_TaiLe:
    case QChar::Script_NewTaiLue:
    case QChar::Script_TaiTham:
    case QChar::Script_Balinese:
    case QChar::Script_Javanese:
        return true;
    case QChar::Script_Common:
        // The kana length mark and iteration marks belong to the CJK blocks.
        return c >= 0x3000 && c < 0xA000;
    default:
        return false;
    }
}

Kind classify(QStringView text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    if (u < 0x80) {
        if (u == u'\n' || u == u'\r')
            return Kind::lineBreak;
        if (u == u' ' || u == u'\t' || u == u'\v' || u == u'\f')
            return Kind::space;
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
            u == u'_')
            return Kind::word;
        return Kind::symbol;
    }
    const char32_t c = codePointAt(text, i);
    if (c == 0x85 || c == 0x2028 || c == 0x2029)
        return Kind::lineBreak;
    if (QChar::isSpace(c))
        return Kind::space;
    if (QChar::isLetterOrNumber(c))
        return writtenWithoutSpaces(c) ? Kind::ideograph : Kind::word;
    // Punctuation, symbols and emoji, and a mark with no letter before it.
    return Kind::symbol;
}

// Grapheme clusters. Two ASCII characters in a row are always two clusters (CR LF
// aside), so QTextBoundaryFinder only runs over the stretches that leave ASCII.
class Clusters {
public:
    explicit Clusters(QStringView text)
        : m_text(text)
    {
    }

    // The cluster that starts at `i`, which must be a cluster boundary.
    Cluster at(qsizetype i)
    {
        for (const Cluster& c : m_recent) {
            if (c.start == i)
                return c;
        }
        const Cluster c{i, end(i), classify(m_text, i)};
        m_recent[m_oldest] = c;
        m_oldest ^= 1;
        return c;
    }

private:
    qsizetype end(qsizetype i)
    {
        const qsizetype n = m_text.size();
        if (i >= m_windowStart && i < m_windowTrusted)
            return *std::upper_bound(m_bounds.begin(), m_bounds.end(), i);
        const char16_t u = m_text[i].unicode();
        if (u < 0x80 && (i + 1 == n || m_text[i + 1].unicode() < 0x80))
            return (u == u'\r' && i + 1 < n && m_text[i + 1] == u'\n') ? i + 2 : i + 1;
        segment(i);
        return *std::upper_bound(m_bounds.begin(), m_bounds.end(), i);
    }

    // Segments the stretch from `from` to the next ASCII character, and one character
    // past it so that a prepended mark binds as it would in the whole text. Clusters
    // that start inside the stretch are trusted; the next one is found afresh.
    void segment(qsizetype from)
    {
        const qsizetype n = m_text.size();
        qsizetype k = from + 1;
        while (k < n && m_text[k].unicode() >= 0x80)
            ++k;
        const QStringView window = m_text.sliced(from, std::min(n, k + 1) - from);
        m_buffer.resize(size_t(window.size() + 1) * 2);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window, m_buffer.data(),
                                   qsizetype(m_buffer.size()));
        m_bounds.clear();
        for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
            m_bounds.push_back(from + p);
        if (m_bounds.empty() || m_bounds.back() != from + window.size())
            m_bounds.push_back(from + window.size());
        m_windowStart = from;
        m_windowTrusted = k;
    }

    QStringView m_text;
    std::vector<qsizetype> m_bounds;
    std::vector<unsigned char> m_buffer;
    qsizetype m_windowStart = 0;
    qsizetype m_windowTrusted = 0;
    Cluster m_recent[2];
    int m_oldest = 0;
};

// The base character of the cluster that ends at `end`: marks are skipped.
char32_t baseBefore(QStringView text, qsizetype end)
{
    qsizetype i = end - 1;
    while (i >= 0) {
        const char16_t u = text[i].unicode();
        char32_t c = u;
        if (QChar::isLowSurrogate(u) && i > 0 && QChar::isHighSurrogate(text[i - 1].unicode())) {
            c = QChar::surrogateToUcs4(text[i - 1].unicode(), u);
            --i;
        }
        if (!QChar::isMark(c))
            return c;
        --i;
    }
    return 0;
}

// An apostrophe between letters ("don't", "l'eau") and a decimal point between digits
// ("3.14") keep a word whole.
bool joinsWord(QStringView text, qsizetype at)
{
    if (at + 1 >= text.size())
        return false;
    const char16_t u = text[at].unicode();
    const char32_t before = baseBefore(text, at);
    const char32_t after = codePointAt(text, at + 1);
    if (u == u'\'' || u == 0x2019)
        return QChar::isLetter(before) && QChar::isLetter(after);
    if (u == u'.')
        return QChar::isDigit(before) && QChar::isDigit(after);
    return false;
}

} // namespace

constexpr bool isAsciiWord(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_';
}

Tokens split(QStringView text)
{
    Tokens tokens;
    const qsizetype n = text.size();
    tokens.starts.reserve(size_t(n / 3 + 2));
    tokens.kinds.reserve(size_t(n / 3 + 1));
    Clusters clusters(text);
    // An ASCII character followed by another is a cluster of its own (CR LF aside): runs of
    // them are taken without asking the cluster finder.
    const auto asciiAlone = [&](qsizetype i) {
        return text[i].unicode() < 0x80 && (i + 1 == n || text[i + 1].unicode() < 0x80);
    };
    qsizetype i = 0;
    while (i < n) {
        const Cluster first = clusters.at(i);
        i = first.end;
        if (first.kind == Kind::word) {
            while (i < n) {
                while (i < n && isAsciiWord(text[i].unicode()) && asciiAlone(i))
                    ++i;
                if (i == n)
                    break;
                const Cluster next = clusters.at(i);
                if (next.kind == Kind::word) {
                    i = next.end;
                    continue;
                }
                if (next.end - next.start == 1 && next.end < n && joinsWord(text, i)) {
                    const Cluster after = clusters.at(next.end);
                    if (after.kind == Kind::word) {
                        i = after.end;
                        continue;
                    }
                }
                break;
            }
        } else if (first.kind == Kind::space) {
            while (i < n && (text[i] == u' ' || text[i] == u'\t') && asciiAlone(i))
                ++i;
            while (i < n) {
                const Cluster next = clusters.at(i);
                if (next.kind != Kind::space)
                    break;
                i = next.end;
            }
        }
        tokens.starts.push_back(first.start);
        tokens.kinds.push_back(first.kind);
    }
    tokens.starts.push_back(n);
    return tokens;
}

} // namespace diff_tokens
