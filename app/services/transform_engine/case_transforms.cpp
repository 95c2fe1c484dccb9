// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/case_transforms.h"

#include "app/core/text/case_mapping.h"
#include "app/core/text/text_classes.h"
#include "app/services/transform_engine/word_splitter.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Writes the first code unit upper-cased and the rest unchanged.
void appendCapitalised(QString& out, QStringView word)
{
    // front() and sliced(1) need at least one code unit, so an empty word writes nothing.
    if (word.isEmpty())
        return;
    // The rest keeps its case: "iPHONE" becomes "IPHONE". A caller that wants a lower-case tail
    // must lower the word first, as joinCapitalised does.
    text::appendUpperUnit(out, word.front().unicode());
    out.append(word.sliced(1));
}

// Expects a lower-cased word. "The" would lose its "T" to the stripping below and be compared as
// "he".
bool isSmallWord(QStringView lowered)
{
    static constexpr std::array<std::u16string_view, 19> smallWords{
        u"a",   u"an", u"the", u"and", u"but", u"or",  u"nor", u"as", u"at", u"by",
        u"for", u"in", u"of",  u"off", u"on",  u"per", u"to",  u"up", u"via"};
    // Strip what lies outside a-z at both ends: "(of" and "the," count as small words.
    qsizetype begin = 0;
    qsizetype end = lowered.size();
    while (begin < end && !text::isAsciiLower(lowered[begin].unicode()))
        ++begin;
    while (end > begin && !text::isAsciiLower(lowered[end - 1].unicode()))
        --end;
    // A view into the caller's characters, without a copy. A word with no a-z at all, such as
    // "42", leaves an empty core, which matches no entry.
    const std::u16string_view core(QStringView(lowered).utf16() + begin, size_t(end - begin));
    for (const std::u16string_view small : smallWords) {
        if (core == small)
            return true;
    }
    return false;
}

QString titleCase(const QString& input)
{
    // All caps (no change when upper-cased, some when lower-cased) is lowered first.
    const QString source = !text::upperCaseChanges(input) && text::lowerCaseChanges(input)
                               ? text::toLowerFull(input)
                               : input;
    // Index and slice source, not input: lowering can change the length, so positions in one need
    // not fit the other.
    const QStringView text(source);
    const qsizetype n = text.size();
    const auto wordEnd = [&](qsizetype i) {
        while (i < n && !text::isEcmaSpace(text[i].unicode()))
            ++i;
        return i;
    };
    const auto nextWord = [&](qsizetype i) {
        while (i < n && text::isEcmaSpace(text[i].unicode()))
            ++i;
        return i;
    };
    // Finds the start of the last word in two steps: back over trailing white space, then back
    // over the word. For "a tale of " it goes from 10 to 9 and then to 7, the "o" of "of".
    qsizetype lastStart = n;
    while (lastStart > 0 && text::isEcmaSpace(text[lastStart - 1].unicode()))
        --lastStart;
    if (lastStart == 0)
        return source; // no word at all
    while (lastStart > 0 && !text::isEcmaSpace(text[lastStart - 1].unicode()))
        --lastStart;

    QString out;
    out.reserve(n + n / 16);
    QString lowered;
    // End of the source text already written. The gap between it and the next word is copied as it
    // stands, so double spaces and line breaks survive.
    qsizetype copied = 0;
    bool first = true;
    for (qsizetype start = nextWord(0); start < n; start = nextWord(start)) {
        const qsizetype end = wordEnd(start);
        const QStringView word = text.sliced(start, end - start);
        out.append(text.sliced(copied, start - copied));
        copied = end;
        // The first and last words are capitalised even when they are small words: "the lord of
        // the rings" becomes "The Lord of the Rings".
        if (first || start == lastStart) {
            appendCapitalised(out, word);
        } else {
            // The buffer is reused for each word and must be emptied first. Its content is written
            // only for small words; other words come from the source, so "NASA" in mixed-case text
            // keeps its capitals.
            lowered.clear();
            text::appendLowerFull(lowered, word);
            if (isSmallWord(lowered))
                out.append(lowered);
            else
                appendCapitalised(out, word);
        }
        first = false;
        start = end;
    }
    out.append(text.sliced(copied));
    return out;
}

bool isSentenceEnd(char16_t c)
{
    return c == u'.' || c == u'!' || c == u'?';
}

// Upper-cases, in the lower-cased text, the first non-white-space character and each
// match of [.!?]\s+\S: selections often begin with white space or a line break, which
// the pattern's ^ alone would leave lower-case.
QString sentenceCase(const QString& input)
{
    // Everything is lowered first, so names and abbreviations lose their capitals too. All
    // positions below refer to this lowered text.
    const QString lower = text::toLowerFull(input);
    const QStringView text(lower);
    const qsizetype n = text.size();
    QString out;
    out.reserve(n + n / 64);
    qsizetype i = 0;
    while (i < n && text::isEcmaSpace(text[i].unicode()))
        ++i;
    qsizetype copied = 0;
    if (i < n) {
        out.append(text.first(i));
        text::appendUpperUnit(out, text[i].unicode());
        copied = ++i;
    }
    while (i < n) {
        if (!isSentenceEnd(text[i].unicode())) {
            ++i;
            continue;
        }
        // j runs over the white space after the mark, to the character that may be capitalised.
        qsizetype j = i + 1;
        while (j < n && text::isEcmaSpace(text[j].unicode()))
            ++j;
        // No white space follows, as in "3.14", or the text ends. Moving on by just one unit lets
        // the "!" in "what?! no" be tried after the "?" has failed.
        if (j == i + 1 || j == n) {
            ++i;
            continue;
        }
        // In "hi. you" the mark is at 2 and j is 4: "i. " is copied from position 1, then "Y" is
        // written, giving "Hi. You".
        out.append(text.sliced(copied, j - copied));
        text::appendUpperUnit(out, text[j].unicode());
        // The character at j is used up by the match, so in "a. . b" the second full stop starts
        // no new one and "b" stays lower-case.
        i = j + 1;
        copied = i;
    }
    out.append(text.sliced(copied));
    return out;
}

// Lower-cases the words and puts the separator only between them. Text without a word gives an
// empty string, whereas joinCapitalised returns its input.
QString joinWords(QStringView text, QStringView separator)
{
    QString out;
    out.reserve(text.size());
    bool first = true;
    word_splitter::forEachWord(text, [&](QStringView word) {
        if (!first)
            out.append(separator);
        first = false;
        text::appendLowerFull(out, word);
    });
    return out;
}

// camelCase and PascalCase: words capitalised and joined; with no word the text stays.
QString joinCapitalised(const QString& input, bool lowerFirst)
{
    QString out;
    out.reserve(input.size());
    QString lowered;
    bool any = false;
    word_splitter::forEachWord(input, [&](QStringView word) {
        // Lowering each word first removes capitals inside it. The flag any also tells the first
        // word from the later ones: get, user and profile give "getUserProfile" with lowerFirst,
        // otherwise "GetUserProfile".
        lowered.clear();
        text::appendLowerFull(lowered, word);
        if (!any && lowerFirst)
            out.append(lowered);
        else
            appendCapitalised(out, lowered);
        any = true;
    });
    return any ? out : input;
}

// Lower-case diacritics folded to ASCII; indexed from U+00C0.
constexpr char16_t kFoldBase = 0x00C0;
// Exclusive end; the table has 0x0180 - 0x00C0 = 192 entries.
constexpr char16_t kFoldEnd = 0x0180;

const std::array<const char16_t*, kFoldEnd - kFoldBase>& foldTable()
{
    static const auto table = [] {
        // The braces set each entry to null, which slugify reads as "no replacement".
        std::array<const char16_t*, kFoldEnd - kFoldBase> t{};
        // The index is not checked: each listed character must be a single code unit from U+00C0
        // to U+017F. The replacements are string literals, so storing bare pointers to them is
        // enough.
        const auto map = [&t](std::u16string_view chars, const char16_t* replacement) {
            for (const char16_t c : chars)
                t[c - kFoldBase] = replacement;
        };
        map(u"áàâäãåāăą", u"a");
        map(u"çćčĉċ", u"c");
        map(u"éèêëēĕėęě", u"e");
        map(u"íìîïīĭį", u"i");
        map(u"ñńň", u"n");
        map(u"óòôöõøōő", u"o");
        map(u"úùûüūůű", u"u");
        map(u"ýÿ", u"y");
        map(u"śšş", u"s");
        map(u"žźż", u"z");
        map(u"đðď", u"d");
        map(u"łľ", u"l");
        map(u"řŕ", u"r");
        map(u"ť", u"t");
        map(u"þ", u"th");
        map(u"ß", u"ss");
        map(u"æ", u"ae");
        map(u"œ", u"oe");
        return t;
    }();
    return table;
}

// Works on characters, not on words from the splitter: "getUserProfile" becomes "getuserprofile".
// "Crème Brûlée!" becomes "creme-brulee".
QString slugify(const QString& input)
{
    // Needed before the lookup, since the table and isAsciiLower know only lower-case letters; "É"
    // would otherwise turn into a hyphen.
    const QString lower = text::toLowerFull(input);
    const auto& folds = foldTable();
    QString out;
    out.reserve(lower.size());
    // The hyphen is held back until another character is written. A run of punctuation thus gives
    // one hyphen, and none appears at the start or the end.
    bool pendingHyphen = false;
    const auto appendSlugChar = [&](char16_t c) {
        if (pendingHyphen && !out.isEmpty())
            out.append(u'-');
        pendingHyphen = false;
        out.append(QChar(c));
    };
    for (const QChar qc : lower) {
        const char16_t c = qc.unicode();
        if (c == u'\'' || c == 0x2018 || c == 0x2019)
            continue; // apostrophes vanish before punctuation turns into hyphens
        if (text::isAsciiLower(c) || text::isAsciiDigit(c)) {
            appendSlugChar(c);
        } else if (c >= kFoldBase && c < kFoldEnd && folds[c - kFoldBase]) {
            // Replacements can be longer than one letter, so this runs to the terminating null:
            // "ß" gives "ss".
            for (const char16_t* r = folds[c - kFoldBase]; *r; ++r)
                appendSlugChar(*r);
        } else {
            // Letters without a replacement land here too, so text entirely in another script
            // gives an empty slug.
            pendingHyphen = true;
        }
    }
    return out;
}

} // namespace

const QList<TransformDefinition>& caseTransforms()
{
    using C = TransformCategory;
    // The entries hold plain functions or lambdas without captures, so they share no state between
    // runs. CONSTANT_CASE is the snake_case result upper-cased.
    static const QList<TransformDefinition> transforms{
        TransformDefinition::instant(u"case.upper"_s, u"UPPERCASE"_s,
                                     u"Convert all characters to uppercase"_s, C::caseConversion,
                                     {u"upper"_s, u"caps"_s, u"shout"_s, u"all caps"_s},
                                     [](const QString& s) { return text::toUpperFull(s); }),
        TransformDefinition::instant(u"case.lower"_s, u"lowercase"_s,
                                     u"Convert all characters to lowercase"_s, C::caseConversion,
                                     {u"lower"_s, u"small"_s, u"downcase"_s},
                                     [](const QString& s) { return text::toLowerFull(s); }),
        TransformDefinition::instant(
            u"case.title"_s, u"Title Case"_s, u"Capitalize the first letter of each word"_s,
            C::caseConversion, {u"title"_s, u"capitalize"_s, u"headline"_s}, titleCase),
        TransformDefinition::instant(u"case.sentence"_s, u"Sentence case"_s,
                                     u"Capitalize the first letter of each sentence"_s,
                                     C::caseConversion, {u"sentence"_s, u"capitalize first"_s},
                                     sentenceCase),
        TransformDefinition::instant(u"case.camel"_s, u"camelCase"_s,
                                     u"Convert to camelCase (e.g. getUserProfile)"_s,
                                     C::caseConversion, {u"camel"_s, u"lower camel"_s},
                                     [](const QString& s) { return joinCapitalised(s, true); }),
        TransformDefinition::instant(
            u"case.pascal"_s, u"PascalCase"_s, u"Convert to PascalCase (e.g. GetUserProfile)"_s,
            C::caseConversion, {u"pascal"_s, u"upper camel"_s, u"studly"_s},
            [](const QString& s) { return joinCapitalised(s, false); }),
        TransformDefinition::instant(u"case.snake"_s, u"snake_case"_s,
                                     u"Convert to snake_case (e.g. get_user_profile)"_s,
                                     C::caseConversion, {u"snake"_s, u"underscore"_s},
                                     [](const QString& s) { return joinWords(s, u"_"); }),
        TransformDefinition::instant(
            u"case.kebab"_s, u"kebab-case"_s, u"Convert to kebab-case (e.g. get-user-profile)"_s,
            C::caseConversion, {u"kebab"_s, u"dash"_s, u"hyphen"_s, u"slug"_s},
            [](const QString& s) { return joinWords(s, u"-"); }),
        TransformDefinition::instant(
            u"case.constant"_s, u"CONSTANT_CASE"_s,
            u"Convert to CONSTANT_CASE (e.g. GET_USER_PROFILE)"_s, C::caseConversion,
            {u"constant"_s, u"screaming snake"_s, u"macro"_s},
            [](const QString& s) { return text::toUpperFull(joinWords(s, u"_")); }),
        TransformDefinition::instant(
            u"case.slugify"_s, u"Slugify"_s,
            u"Convert to a URL-friendly slug (lowercase, hyphenated, punctuation removed)"_s,
            C::caseConversion,
            {u"slug"_s, u"slugify"_s, u"url"_s, u"permalink"_s, u"seo"_s, u"kebab"_s}, slugify),
    };
    return transforms;
}
