// SPDX-License-Identifier: MIT
#include "app/core/text/text_lines.h"

#include "app/core/text/text_classes.h"

#include <algorithm>

namespace text {

// Cuts text into lines, joins, trims, counts and pads it. splitLines and trimmed return views into
// the caller's characters and copy nothing, so that text must outlive them; joinLines builds a new
// string. Joining what splitLines returned restores the text exactly, because a final line feed
// yields a last empty piece: "a\n" gives "a" and "".
QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    lines.reserve(text.count(u'\n') + 1);
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = text.indexOf(u'\n', start);
        if (lf < 0)
            break;
        lines.append(text.sliced(start, lf - start));
        start = lf + 1;
    }
    lines.append(text.sliced(start));
    return lines;
}

QString joinLines(const QList<QStringView>& lines)
{
    // Separators are one fewer than pieces: pieces of 2 and 3 units need 1 + 5 = 6.
    qsizetype total = lines.isEmpty() ? 0 : lines.size() - 1;
    for (const QStringView line : lines)
        total += line.size();
    QString out;
    out.reserve(total);
    bool first = true;
    for (const QStringView line : lines) {
        if (!first)
            out.append(u'\n');
        first = false;
        out.append(line);
    }
    return out;
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isTrimSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

qsizetype codePointCount(QStringView text)
{
    qsizetype pairs = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (isHighSurrogate(text[i].unicode()) && isLowSurrogate(text[i + 1].unicode())) {
            ++pairs;
            // Steps over the low half; one letter and one pair make 3 units, 1 pair, 2 code
            // points.
            ++i;
        }
    }
    return n - pairs;
}

void appendRepeated(QString& out, QChar c, qsizetype count)
{
    if (count <= 0)
        return;
    const qsizetype at = out.size();
    out.resize(at + count);
    std::fill(out.begin() + at, out.end(), c);
}

} // namespace text
