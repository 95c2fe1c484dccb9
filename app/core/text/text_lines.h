// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Line and trimming helpers for the line-oriented transforms. Lines are separated by
// line feeds only; a carriage return stays part of its line.
namespace text {

// The pieces between line feeds, always at least one (the empty text is one empty line).
QList<QStringView> splitLines(QStringView text);

// Joins pieces with single line feeds.
QString joinLines(const QList<QStringView>& lines);

// Removes leading and trailing Unicode white space (and U+FEFF).
QStringView trimmed(QStringView text);

// Number of Unicode code points; an unpaired surrogate counts as one.
qsizetype codePointCount(QStringView text);

// Appends `count` copies of `c`.
void appendRepeated(QString& out, QChar c, qsizetype count);

} // namespace text
