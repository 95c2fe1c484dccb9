// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

// Full, locale-independent Unicode case mappings over UTF-16 text. A character may map
// to several (ß upper-cases to SS), so results can be longer than their input.
namespace text {

QString toUpperFull(const QString& text);
QString toLowerFull(const QString& text);

inline QString toUpperFull(QStringView text)
{
    return toUpperFull(text.toString());
}

inline QString toLowerFull(QStringView text)
{
    return toLowerFull(text.toString());
}

// Whether upper-casing (lower-casing) would change the text, without building the result.
bool upperCaseChanges(QStringView text);
bool lowerCaseChanges(QStringView text);

// Whether lower-casing may change anything but the ASCII letters A to Z: false means the
// lower-cased text is the text with A-Z read as a-z. May answer true for a text that
// lower-cases to itself (one holding surrogates, say), never false for one that does not.
bool mayLowerBeyondAscii(QStringView text);

// Appends the full lower-case mapping of `text`; the final-sigma context is `text` alone.
void appendLowerFull(QString& out, QStringView text);

// Appends the full upper-case mapping of one code unit (a lone surrogate maps to itself).
void appendUpperUnit(QString& out, char16_t unit);

// A code unit is upper when it equals its upper-cased form and differs from its
// lower-cased form; lower is the mirror image. Digits and uncased letters are neither.
bool isUpperUnit(char16_t unit);
bool isLowerUnit(char16_t unit);

} // namespace text
