// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/word_diff_format.h"

#include "app/services/transform_engine/text_diff.h"

#include <algorithm>

namespace word_diff_format {

namespace {

// Renders a diff as one string: plain() walks the runs in order, copies equal text through and
// hands removed and added runs to appendMarked(), which appends to the same output. The views here
// point at string literals, so nothing has to be kept alive for them.
struct Marks {
    QStringView open;
    QStringView close;
    QStringView colour;
};

constexpr QStringView kReset = u"\x1b[m";

void appendMarked(QString& out, QStringView text, const Marks& marks, bool colour)
{
    const auto mark = [&](QStringView piece) {
        if (colour)
            out += marks.colour;
        out += marks.open;
        out += piece;
        out += marks.close;
        if (colour)
            out += kReset;
    };
    // An empty text counts as blank too, so it would still yield one empty pair of markers.
    const bool blank = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
    if (blank) {
        mark(text);
        return;
    }
    // Added text "a", CR LF, "b" finds LF at 2 and steps pieceEnd back to 1, giving {+a+}, the
    // bare CR LF, then {+b+}.
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype lf = text.indexOf(u'\n', from);
        const qsizetype lineEnd = lf < 0 ? text.size() : lf;
        qsizetype pieceEnd = lineEnd;
        if (lf >= 0 && pieceEnd > from && text[pieceEnd - 1] == u'\r')
            --pieceEnd; // CR LF stays outside the markers as a whole
        // Empty lines inside a run get no markers, only their line break.
        if (pieceEnd > from)
            mark(text.sliced(from, pieceEnd - from));
        if (lf < 0)
            break;
        out += text.sliced(pieceEnd, lf + 1 - pieceEnd);
        from = lf + 1;
    }
}

} // namespace

QString plain(const TextDiff& diff, bool colour)
{
    static const Marks removed{u"[-", u"-]", u"\x1b[31m"};
    static const Marks added{u"{+", u"+}", u"\x1b[32m"};
    QString out;
    out.reserve(diff.output().size() + diff.input().size() / 4);
    for (const TextDiff::Run& run : diff.runs()) {
        switch (run.kind) {
        case TextDiff::RunKind::equal:
            out += diff.text(run);
            break;
        case TextDiff::RunKind::removed:
            appendMarked(out, diff.text(run), removed, colour);
            break;
        case TextDiff::RunKind::added:
            appendMarked(out, diff.text(run), added, colour);
            break;
        }
    }
    return out;
}

} // namespace word_diff_format
