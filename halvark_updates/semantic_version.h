// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

// A semantic version: MAJOR.MINOR.PATCH, then optionally "-" and dot-separated
// pre-release identifiers, then optionally "+" and dot-separated build identifiers
// (identifiers of ASCII letters, digits and "-"). Nothing may come before or after.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    QStringList preRelease;
    QStringList build;

    // Nothing when the text is not a version (a leading "v" included).
    static std::optional<SemanticVersion> parse(QStringView text);

    QString toString() const;

    // Numbers first; then a pre-release is older than the release; identifier lists
    // compare element by element (numbers numerically, numbers before words, words as
    // ASCII text, a shorter list first); then a version without build identifiers is
    // older than one with them, and build lists compare like pre-release lists.
    friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
    friend bool operator==(const SemanticVersion& a, const SemanticVersion& b)
    {
        return (a <=> b) == std::strong_ordering::equal;
    }
};
