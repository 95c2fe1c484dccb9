// SPDX-License-Identifier: MIT
#include "app/ui/screens/text_formats.h"

using namespace Qt::StringLiterals;

namespace {

// Only exactly 1 takes the singular, so zero reads "0 words".
QString counted(qsizetype count, const QString& one, const QString& many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

} // namespace

QString formatTextStats(const QString& text)
{
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            // A word is counted at its first character, so repeated, leading or trailing white
            // space adds nothing.
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    // Empty text has 0 lines, while "a" followed by a line feed has 2.
    const qsizetype lines = text.isEmpty() ? 0 : text.count(u'\n') + 1;
    return counted(text.size(), u"char"_s, u"chars"_s) + u" · "_s +
           counted(words, u"word"_s, u"words"_s) + u" · "_s + counted(lines, u"line"_s, u"lines"_s);
}

QString formatElapsed(qint64 microseconds)
{
    // Drops the part below a millisecond: 1234567 becomes 1234 ms and prints as "1.23s".
    const qint64 ms = microseconds / 1000;
    if (ms < 1000)
        return QString::number(ms) + u"ms"_s;
    const double seconds = double(ms) / 1000.0;
    if (seconds < 60.0)
        return QString::number(seconds, 'f', 2) + u"s"_s;
    const qint64 minutes = ms / 60000;
    const double rest = double(ms % 60000) / 1000.0;
    // Pads the seconds to four characters: 65300 ms is 1 minute and 5.3 seconds, printed as "1m
    // 05.3s".
    return QString::number(minutes) + u"m "_s +
           QString::number(rest, 'f', 1).rightJustified(4, u'0') + u"s"_s;
}
