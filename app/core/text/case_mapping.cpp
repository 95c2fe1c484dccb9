// SPDX-License-Identifier: MIT
#include "app/core/text/case_mapping.h"

#include "app/core/text/text_classes.h"
#include "app/core/text/utf16_writer.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <array>
#include <atomic>

namespace text {
namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char16_t kSmallSigma = 0x03C3;
constexpr char16_t kFinalSigma = 0x03C2;
constexpr char32_t kCapitalIWithDot = 0x0130;

// Letters that the Unicode Other_Lowercase / Other_Uppercase properties make cased
// although their general category is not a cased letter.
bool isOtherCased(char32_t c)
{
    return c == 0x00AA || c == 0x00BA || (c >= 0x02B0 && c <= 0x02B8) ||
           (c >= 0x02C0 && c <= 0x02C1) || (c >= 0x02E0 && c <= 0x02E4) || c == 0x0345 ||
           c == 0x037A || (c >= 0x1D2C && c <= 0x1D6A) || c == 0x1D78 ||
           (c >= 0x1D9B && c <= 0x1DBF) || c == 0x2071 || c == 0x207F ||
           (c >= 0x2090 && c <= 0x209C) || (c >= 0x2160 && c <= 0x217F) ||
           (c >= 0x24B6 && c <= 0x24E9) || (c >= 0x2C7C && c <= 0x2C7D) ||
           (c >= 0xA69C && c <= 0xA69D) || c == 0xA770 || (c >= 0xA7F8 && c <= 0xA7F9) ||
           (c >= 0xAB5C && c <= 0xAB5F);
}

bool isCased(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
        return true;
    default:
        return isOtherCased(c);
    }
}

bool isCaseIgnorable(char32_t c)
{
    switch (c) {
    case 0x0027:
    case 0x002E:
    case 0x003A:
    case 0x00B7:
    case 0x0387:
    case 0x05F4:
    case 0x2018:
    case 0x2019:
    case 0x2024:
    case 0x2027:
    case 0xFE13:
    case 0xFE52:
    case 0xFE55:
    case 0xFF07:
    case 0xFF0E:
    case 0xFF1A:
        return true;
    default:
        break;
    }
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return true;
    default:
        return false;
    }
}

char32_t codePointBefore(QStringView s, qsizetype& i)
{
    const char16_t unit = s[--i].unicode();
    if (isLowSurrogate(unit) && i > 0 && isHighSurrogate(s[i - 1].unicode())) {
        --i;
        return QChar::surrogateToUcs4(s[i], QChar(unit));
    }
    return unit;
}

char32_t codePointAt(QStringView s, qsizetype& i)
{
    const char16_t unit = s[i++].unicode();
    if (isHighSurrogate(unit) && i < s.size() && isLowSurrogate(s[i].unicode()))
        return QChar::surrogateToUcs4(QChar(unit), s[i++]);
    return unit;
}

// Unicode's Final_Sigma condition: a cased letter (past any case-ignorable characters)
// before the sigma, and none after it. Case-ignorable is checked first, as ICU does.
bool isFinalSigma(QStringView s, qsizetype at)
{
    bool casedBefore = false;
    for (qsizetype i = at; i > 0;) {
        const char32_t c = codePointBefore(s, i);
        if (isCaseIgnorable(c))
            continue;
        casedBefore = isCased(c);
        break;
    }
    if (!casedBefore)
        return false;
    for (qsizetype i = at + 1; i < s.size();) {
        const char32_t c = codePointAt(s, i);
        if (isCaseIgnorable(c))
            continue;
        return !isCased(c);
    }
    return true;
}

void appendCodePoint(Utf16Writer& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.put(char16_t(QChar::highSurrogate(c)));
        out.put(char16_t(QChar::lowSurrogate(c)));
    } else {
        out.put(char16_t(c));
    }
}

// Writes the ASCII run starting at `i` through `map`, moving past it.
template <typename Map>
void writeAsciiRun(Utf16Writer& out, QStringView view, qsizetype& i, Map map)
{
    const char16_t* p = view.utf16();
    const qsizetype n = view.size();
    qsizetype end = i;
    while (end < n && p[end] < 0x80)
        ++end;
    out.ensure(end - i);
    for (; i < end; ++i)
        out.putUnchecked(map(p[i]));
}

char16_t asciiLower(char16_t u)
{
    return isAsciiUpper(u) ? char16_t(u + 32) : u;
}

char16_t asciiUpper(char16_t u)
{
    return isAsciiLower(u) ? char16_t(u - 32) : u;
}

enum CaseFlag : unsigned char { Known = 1, Upper = 2, Lower = 4 };

unsigned caseFlags(char16_t unit)
{
    // Per code unit, computed on first use from Qt's full mappings. Atomic because
    // instant transforms may run on worker threads.
    static std::array<std::atomic<unsigned char>, 0x10000> cache{};
    unsigned flags = cache[unit].load(std::memory_order_relaxed);
    if (flags & Known)
        return flags;
    const QString self(QChar{unit});
    const QString upper = toUpperFull(self);
    const QString lower = toLowerFull(self);
    flags = Known;
    if (upper == self && lower != self)
        flags |= Upper;
    if (lower == self && upper != self)
        flags |= Lower;
    cache[unit].store(static_cast<unsigned char>(flags), std::memory_order_relaxed);
    return flags;
}

} // namespace

namespace {

// Whether lower-casing may change a unit from U+0080 up (a surrogate counts as changing).
bool nonAsciiLowerChanges(char16_t u)
{
    return isSurrogate(u) || QChar::toLower(char32_t(u)) != u || u == kCapitalSigma ||
           u == kCapitalIWithDot;
}

// Index of the first code unit that lower-casing changes, or the size of the text.
qsizetype firstLowerChange(QStringView view)
{
    const qsizetype n = view.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = view[i].unicode();
        if (u < 0x80 ? isAsciiUpper(u) : nonAsciiLowerChanges(u))
            return i;
    }
    return n;
}

void appendLowerFrom(QString& target, QStringView view, qsizetype first)
{
    const qsizetype n = view.size();
    Utf16Writer out(target, n + n / 16);
    out.put(view.first(first));
    for (qsizetype i = first; i < n;) {
        if (view[i].unicode() < 0x80) {
            writeAsciiRun(out, view, i, asciiLower);
            continue;
        }
        const qsizetype at = i;
        const char32_t c = codePointAt(view, i);
        if (c == kCapitalSigma) {
            out.put(isFinalSigma(view, at) ? kFinalSigma : kSmallSigma);
        } else if (c == kCapitalIWithDot) {
            // The one unconditional multi-character lower-case mapping.
            out.put(u'i');
            out.put(char16_t(0x0307));
        } else {
            appendCodePoint(out, QChar::toLower(c));
        }
    }
}

} // namespace

QString toLowerFull(const QString& text)
{
    const qsizetype first = firstLowerChange(text);
    if (first == text.size())
        return text;
    QString out;
    appendLowerFrom(out, text, first);
    return out;
}

void appendLowerFull(QString& out, QStringView text)
{
    appendLowerFrom(out, text, firstLowerChange(text));
}

bool mayLowerBeyondAscii(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x80 && nonAsciiLowerChanges(c.unicode());
    });
}

namespace {

// The unconditional multi-character (or otherwise non-simple) upper-case mappings of
// Unicode's SpecialCasing, read once from Qt's own tables. Only BMP characters have them.
class SpecialUpperCase {
public:
    SpecialUpperCase()
    {
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (isSurrogate(char16_t(c)))
                continue;
            const QString upper = QString(QChar(char16_t(c))).toUpper();
            if (upper.size() != 1 || upper.front().unicode() != QChar::toUpper(c)) {
                m_index[c] = std::uint16_t(m_mappings.size() + 1);
                m_mappings.append(upper);
            }
        }
    }

    const QString* find(char16_t unit) const
    {
        const std::uint16_t i = m_index[unit];
        return i ? &m_mappings[i - 1] : nullptr;
    }

private:
    std::array<std::uint16_t, 0x10000> m_index{};
    QList<QString> m_mappings;
};

const SpecialUpperCase& specialUpperCase()
{
    static const SpecialUpperCase table;
    return table;
}

bool upperChanges(char16_t u)
{
    if (u < 0x80)
        return isAsciiLower(u);
    return isSurrogate(u) || QChar::toUpper(char32_t(u)) != u || specialUpperCase().find(u);
}

// Writes the upper-case mapping of what starts at `i`, moving past it.
void appendUpperAt(Utf16Writer& out, QStringView view, qsizetype& i)
{
    const char16_t u = view[i].unicode();
    if (u < 0x80) {
        writeAsciiRun(out, view, i, asciiUpper);
        return;
    }
    if (!isSurrogate(u)) {
        if (const QString* special = specialUpperCase().find(u))
            out.put(*special);
        else
            out.put(char16_t(QChar::toUpper(char32_t(u))));
        ++i;
        return;
    }
    appendCodePoint(out, QChar::toUpper(codePointAt(view, i)));
}

} // namespace

QString toUpperFull(const QString& text)
{
    // Written out rather than QString::toUpper(), which inserts each expansion (ß -> SS)
    // into the string in place and so takes quadratic time on long texts.
    const QStringView view(text);
    const qsizetype n = view.size();
    qsizetype first = 0;
    while (first < n && !upperChanges(view[first].unicode()))
        ++first;
    if (first == n)
        return text;
    QString target;
    {
        Utf16Writer out(target, n + n / 16);
        out.put(view.first(first));
        for (qsizetype i = first; i < n;)
            appendUpperAt(out, view, i);
    }
    return target;
}

bool upperCaseChanges(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (!upperChanges(u))
            continue;
        if (!isSurrogate(u))
            return true;
        // A supplementary letter changes only if its code point does.
        qsizetype at = i;
        const char32_t c = codePointAt(text, at);
        if (QChar::toUpper(c) != c)
            return true;
        i = at - 1;
    }
    return false;
}

bool lowerCaseChanges(QStringView text)
{
    // Final sigma aside, lower-casing changes exactly the units firstLowerChange finds;
    // a capital sigma changes either way.
    for (qsizetype from = 0;;) {
        const qsizetype i = from + firstLowerChange(text.sliced(from));
        if (i == text.size())
            return false;
        if (!isSurrogate(text[i].unicode()))
            return true;
        qsizetype at = i;
        const char32_t c = codePointAt(text, at);
        if (QChar::toLower(c) != c)
            return true;
        from = at;
    }
}

void appendUpperUnit(QString& out, char16_t unit)
{
    // One code unit alone: a lone surrogate maps to itself.
    if (isSurrogate(unit)) {
        out.append(QChar(unit));
        return;
    }
    const QChar single(unit);
    qsizetype i = 0;
    Utf16Writer writer(out, 3);
    appendUpperAt(writer, QStringView(&single, 1), i);
}

bool isUpperUnit(char16_t unit)
{
    if (unit < 0x80)
        return isAsciiUpper(unit);
    return caseFlags(unit) & Upper;
}

bool isLowerUnit(char16_t unit)
{
    if (unit < 0x80)
        return isAsciiLower(unit);
    return caseFlags(unit) & Lower;
}

} // namespace text
