// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>

#include <vector>

// The units a text diff compares: words, runs of horizontal white space, line breaks and
// single marks of punctuation or symbols. Scripts written without spaces between words
// (Han, kana, Thai, ...) compare one character at a time. Every token is made of whole
// grapheme clusters, so an accent never parts from its letter nor a joined emoji from
// its pieces, and CR LF is one line break.
namespace diff_tokens {

enum class Kind : quint8 {
    word,      // letters and digits; "don't" and "3.14" stay one word
    ideograph, // one character of a script written without spaces
    space,     // a run of spaces and tabs
    lineBreak, // LF, CR LF, CR, NEL, U+2028 or U+2029
    symbol,    // one punctuation mark, symbol, emoji or control
};

constexpr bool isWord(Kind kind)
{
    return kind == Kind::word || kind == Kind::ideograph;
}

constexpr bool isBlank(Kind kind)
{
    return kind == Kind::space || kind == Kind::lineBreak;
}

// The tokens of a text, in order and without gaps: token i spans starts[i] up to
// starts[i + 1]; starts has one more entry than kinds, the text's length.
struct Tokens {
    std::vector<qsizetype> starts;
    std::vector<Kind> kinds;

    qsizetype size() const { return qsizetype(kinds.size()); }
    qsizetype start(qsizetype i) const { return starts[size_t(i)]; }
    qsizetype end(qsizetype i) const { return starts[size_t(i) + 1]; }
    Kind kind(qsizetype i) const { return kinds[size_t(i)]; }
};

Tokens split(QStringView text);

} // namespace diff_tokens
