// SPDX-License-Identifier: MIT
#include "halvark_updates/semantic_version.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

bool isDigit(QChar c)
{
    // ASCII digits only; QChar::isDigit() would admit other scripts, and parseNumber() subtracts
    // u'0' from what passes here.
    return c >= u'0' && c <= u'9';
}

bool isIdentifierChar(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
}

bool isNumeric(QStringView identifier)
{
    for (const QChar c : identifier) {
        if (!isDigit(c))
            return false;
    }
    // Empty text is not a number. Since "-" is not a digit, "-1" counts as a word.
    return !identifier.isEmpty();
}

// Decimal digits only, no sign, no overflow.
std::optional<std::uint64_t> parseNumber(QStringView digits)
{
    if (!isNumeric(digits))
        return std::nullopt;
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (const QChar c : digits) {
        const auto digit = std::uint64_t(c.unicode() - u'0');
        // Tests before multiplying, so value never wraps. At 1844674407370955161 a next digit 5
        // still fits and gives the maximum, while 6 is refused.
        if (value > (kMax - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<QStringList> parseIdentifiers(QStringView text)
{
    QStringList identifiers;
    for (const QStringView identifier : text.split(u'.')) {
        // Turns down "a..b" and a trailing dot, and also a bare "-" or "+" with nothing after it,
        // which arrives here as one empty piece.
        if (identifier.isEmpty())
            return std::nullopt;
        for (const QChar c : identifier) {
            if (!isIdentifierChar(c))
                return std::nullopt;
        }
        identifiers.append(identifier.toString());
    }
    return identifiers;
}

// Numeric identifiers of any length compare by value: without leading zeros, the longer
// is larger, and equal lengths compare digit by digit.
std::strong_ordering compareNumeric(QStringView a, QStringView b)
{
    auto strip = [](QStringView digits) {
        qsizetype first = 0;
        // Keeps the last digit, so "007" becomes "7" and "000" becomes "0". Identifiers that
        // differ only in leading zeros thus compare equal.
        while (first + 1 < digits.size() && digits[first] == u'0')
            ++first;
        return digits.mid(first);
    };
    a = strip(a);
    b = strip(b);
    // "9" is older than "10" by length alone; nothing is converted, so no identifier can overflow.
    if (a.size() != b.size())
        return a.size() <=> b.size();
    const int order = a.compare(b);
    return order <=> 0;
}

std::strong_ordering compareIdentifier(const QString& a, const QString& b)
{
    const bool aNumeric = isNumeric(a);
    const bool bNumeric = isNumeric(b);
    if (aNumeric && bNumeric)
        return compareNumeric(a, b);
    // A number sorts before a word: 1.0.0-1 is older than 1.0.0-alpha.
    if (aNumeric != bNumeric)
        return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
    // Identifiers are ASCII, so code unit order is ASCII order.
    const int order = a.compare(b, Qt::CaseSensitive);
    return order <=> 0;
}

std::strong_ordering compareLists(const QStringList& a, const QStringList& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (const auto order = compareIdentifier(a[i], b[i]); order != 0)
            return order;
    }
    // With equal leading elements the shorter list is older: rc before rc.1.
    return a.size() <=> b.size();
}

} // namespace

std::optional<SemanticVersion> SemanticVersion::parse(QStringView text)
{
    QStringView rest = text;
    QStringView buildPart;
    QStringView prePart;
    bool hasBuild = false;
    bool hasPre = false;
    // The build part is cut off first because it may contain "-": in 1.2.3+a-b the dash belongs to
    // the build. A second "+" stays in the build part and fails the identifier check.
    if (const qsizetype plus = rest.indexOf(u'+'); plus >= 0) {
        buildPart = rest.mid(plus + 1);
        rest = rest.left(plus);
        hasBuild = true;
    }
    // The first dash splits, so in 1.0.0-rc-1 the pre-release is "rc-1".
    if (const qsizetype dash = rest.indexOf(u'-'); dash >= 0) {
        prePart = rest.mid(dash + 1);
        rest = rest.left(dash);
        hasPre = true;
    }
    const QList<QStringView> numbers = rest.split(u'.');
    if (numbers.size() != 3)
        return std::nullopt;
    SemanticVersion version;
    const auto major = parseNumber(numbers[0]);
    const auto minor = parseNumber(numbers[1]);
    const auto patch = parseNumber(numbers[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    // The flag, not the length of prePart, tells "1.0.0-", which is refused, from "1.0.0", which
    // has no pre-release.
    if (hasPre) {
        const auto identifiers = parseIdentifiers(prePart);
        if (!identifiers)
            return std::nullopt;
        version.preRelease = *identifiers;
    }
    if (hasBuild) {
        const auto identifiers = parseIdentifiers(buildPart);
        if (!identifiers)
            return std::nullopt;
        version.build = *identifiers;
    }
    return version;
}

QString SemanticVersion::toString() const
{
    // The numbers are printed from their values, so 01.2.3 comes back as 1.2.3; identifiers keep
    // their text.
    QString text =
        QString::number(major) + u'.' + QString::number(minor) + u'.' + QString::number(patch);
    if (!preRelease.isEmpty())
        text += u'-' + preRelease.join(u'.');
    if (!build.isEmpty())
        text += u'+' + build.join(u'.');
    return text;
}

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b)
{
    if (const auto order = a.major <=> b.major; order != 0)
        return order;
    if (const auto order = a.minor <=> b.minor; order != 0)
        return order;
    if (const auto order = a.patch <=> b.patch; order != 0)
        return order;
    // Must come before compareLists(), which would put the empty list first; here 1.0.0-rc.1 is
    // older than 1.0.0.
    if (a.preRelease.isEmpty() != b.preRelease.isEmpty())
        return a.preRelease.isEmpty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (const auto order = compareLists(a.preRelease, b.preRelease); order != 0)
        return order;
    // The other way round from pre-releases: 1.0.0 is older than 1.0.0+1. Equality uses this
    // operator too, so these two are not equal.
    if (a.build.isEmpty() != b.build.isEmpty())
        return a.build.isEmpty() ? std::strong_ordering::less : std::strong_ordering::greater;
    return compareLists(a.build, b.build);
}
