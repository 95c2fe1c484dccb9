// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/word_splitter.h"

#include "app/core/text/case_mapping.h"
#include "app/core/text/text_classes.h"

namespace word_splitter {
namespace {

bool isSeparator(char16_t c)
{
    return c == u'_' || c == u'-' || c == u'.' || text::isEcmaSpace(c);
}

void splitCamelCase(QStringView piece, const std::function<void(QStringView)>& visit)
{
    qsizetype wordStart = 0;
    const qsizetype n = piece.size();
    for (qsizetype i = 1; i < n; ++i) {
        if (!text::isUpperUnit(piece[i].unicode()) || i == wordStart)
            continue;
        const bool previousUpper = text::isUpperUnit(piece[i - 1].unicode());
        // After a lower-case letter or digit a capital starts a word; in a run of
        // capitals the last one starts the next word when a lower-case letter follows.
        if (!previousUpper || (i + 1 < n && text::isLowerUnit(piece[i + 1].unicode()))) {
            visit(piece.sliced(wordStart, i - wordStart));
            wordStart = i;
        }
    }
    if (wordStart < n)
        visit(piece.sliced(wordStart));
}

} // namespace

void forEachWord(QStringView text, const std::function<void(QStringView)>& visit)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && isSeparator(text[i].unicode()))
            ++i;
        const qsizetype start = i;
        while (i < n && !isSeparator(text[i].unicode()))
            ++i;
        if (i > start)
            splitCamelCase(text.sliced(start, i - start), visit);
    }
}

} // namespace word_splitter

QStringList splitIntoWords(QStringView text)
{
    QStringList words;
    word_splitter::forEachWord(text, [&words](QStringView word) {
        QString lower;
        text::appendLowerFull(lower, word);
        words.append(lower);
    });
    return words;
}
