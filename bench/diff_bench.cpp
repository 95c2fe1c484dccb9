// SPDX-License-Identifier: MIT
// Benchmark driver for the word diff, run by bench/diff/run.
//
//   diff_bench generate DIR [WORDS]   writes, per input shape, NAME.txt (WORDS words, 20 000
//                                     by default), NAME.edit.txt (5 % of its words replaced)
//                                     and NAME.rewrite.txt (the same shape written afresh)
//   diff_bench time A B [RUNS]        median in-process time (ms) of TextDiff::compute and
//                                     the plain word-diff text of it, the files read first;
//                                     also prints the removed and added token counts
//   diff_bench print A B              the whole process: reads both files, writes the plain
//                                     word diff to standard output (what `transform --diff`
//                                     prints), to be timed against git as a process

#include "app/core/text/utf8_codec.h"
#include "app/services/transform_engine/text_diff.h"
#include "app/services/transform_engine/word_diff_format.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A text as words and what follows each word; an edit replaces words and keeps the rest.
struct Piece {
    // May be empty, as in the brackets of the json shape; such a piece only carries fixed text in
    // `after`, and `generate` never edits it.
    QString word;
    QString after;
    int kind = 0; // which generator makes a replacement for this word
};

using WordMaker = std::function<QString(QRandomGenerator&, int kind)>;

// One kind of input text. `build` and `word` have to agree on the kind numbers, which have a
// meaning only within their own shape: 3 is a file extension in paths but a key in json.
struct Shape {
    const char* name;
    // Appends pieces for about `words` words.
    std::function<void(QRandomGenerator&, int words, std::vector<Piece>&)> build;
    // An empty result says that words of this kind have no replacement, and `generate` then leaves
    // them as they are.
    WordMaker word;
};

// Joins `count` two-letter parts drawn independently, so parts may repeat: a count of 3 gives six
// letters, such as "kaloka".
QString syllables(QRandomGenerator& random, int count)
{
    static const char* const parts[] = {"ka", "lo", "mi", "ne", "ru", "ta", "se", "vo", "pi",
                                        "da", "ex", "on", "ar", "il", "um", "st", "re", "qu"};
    QString word;
    for (int i = 0; i < count; ++i)
        word += QLatin1StringView(parts[random.bounded(int(std::size(parts)))]);
    return word;
}

// A vocabulary with a long tail: a few words are very common, as in prose.
const QStringList& vocabulary()
{
    // The list has its own generator with a fixed seed, so it is the same in every run and its
    // creation on first use takes no numbers from the caller's sequence. Entries can repeat: only
    // 18 different words have one syllable, and about a quarter of the 6000 draws ask for one.
    static const QStringList words = [] {
        QRandomGenerator random(11);
        QStringList list;
        for (int i = 0; i < 6000; ++i)
            list.append(syllables(random, 1 + random.bounded(4)));
        return list;
    }();
    return words;
}

QString proseWord(QRandomGenerator& random)
{
    const QStringList& words = vocabulary();
    // Squaring a uniform number favours the start of the list.
    const double u = random.generateDouble();
    // With u = 0.5 the index is 0.125 * 5999, cut to 749, so half of the draws land in the first
    // 750 entries. As u stays below 1, the index cannot run past the end.
    return words[qsizetype(u * u * u * double(words.size() - 1))];
}

// Mixes three notations: an integer up to 99999, a signed decimal with four places, and an
// exponent form from 1e1 to 999e11. Each of them is also a valid JSON number, which the json shape
// needs.
QString number(QRandomGenerator& random)
{
    switch (random.bounded(3)) {
    case 0:
        return QString::number(random.bounded(100000));
    case 1:
        return QString::number(random.generateDouble() * 10000.0 - 5000.0, 'f', 4);
    default:
        return QString::number(random.bounded(1, 1000)) + u"e" +
               QString::number(random.bounded(1, 12));
    }
}

// About 6 % of the words get a comma and 6 % a full stop. With `lineBreaks`, every 14th word (i =
// 13, 27, ...) ends its line instead, and about one in six of those ends a paragraph. Without it
// the text holds no newline at all.
void prose(QRandomGenerator& random, int words, std::vector<Piece>& out, bool lineBreaks)
{
    for (int i = 0; i < words; ++i) {
        QString after = u" "_s;
        const int r = random.bounded(100);
        if (r < 6)
            after = u", "_s;
        else if (r < 12)
            after = u". "_s;
        if (lineBreaks && i % 14 == 13)
            after = random.bounded(6) == 0 ? u".\n\n"_s : u"\n"_s;
        out.push_back({proseWord(random), after, 0});
    }
}

// Many entries are one visible symbol made of several code points: the third is three people
// linked by two joiners, eight UTF-16 units in all. An edit swaps the whole sequence, never a part
// of it.
const QStringList& emoji()
{
    static const QStringList list{u"\U0001F600"_s,
                                  u"\U0001F44D\U0001F3FD"_s,
                                  u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s,
                                  u"\U0001F1EB\U0001F1F7"_s,
                                  u"\u2764\uFE0F"_s,
                                  u"\U0001F680"_s,
                                  u"1\uFE0F\u20E3"_s,
                                  u"\U0001F9D1\U0001F3FF\u200D\U0001F4BB"_s,
                                  u"\u2705"_s,
                                  u"\U0001F525"_s};
    return list;
}

QString cjkCharacter(QRandomGenerator& random)
{
    // The range 0x4E00 to 0x57C3 lies within the basic plane, so a single QChar holds the
    // character without a surrogate pair.
    return QString(QChar(char16_t(0x4E00 + random.bounded(2500))));
}

const std::vector<Shape>& shapes()
{
    // `generate` writes and prints the shapes in this order. Each one gets a fresh generator
    // there, so adding or moving a shape leaves the files of the others unchanged.
    static const std::vector<Shape> all{
        {"prose",
         [](QRandomGenerator& r, int n, std::vector<Piece>& out) { prose(r, n, out, true); },
         [](QRandomGenerator& r, int) {
             return proseWord(r);
         }},
        {"paths",
         [](QRandomGenerator& r, int n, std::vector<Piece>& out) {
             static const QStringList roots{u"usr"_s, u"home"_s, u"var"_s, u"opt"_s, u"srv"_s};
             // Each pass writes one whole path, for example "/usr/ka/lo/mi_42.txt" with a depth of
             // 3. That is depth + 3 = 6 pieces, which is what `i` advances by; the last path is
             // completed even when it goes past `n`.
             for (int i = 0; i < n;) {
                 out.push_back({roots[r.bounded(int(roots.size()))], u"/"_s, 1});
                 // The leading slash is part of the word, not of a separator, so an edit of this
                 // piece replaces it together with the root.
                 out.back().word.prepend(u'/');
                 const int depth = 3 + r.bounded(5);
                 for (int d = 0; d < depth; ++d)
                     out.push_back({proseWord(r), d + 1 < depth ? u"/"_s : u"_"_s, 0});
                 out.push_back({QString::number(r.bounded(1000)), u"."_s, 2});
                 out.push_back({r.bounded(2) ? u"txt"_s : u"json"_s, u"\n"_s, 3});
                 i += depth + 3;
             }
         },
         [](QRandomGenerator& r, int kind) {
             if (kind == 2)
                 return QString::number(r.bounded(1000));
             return proseWord(r);
         }},
        {"logs",
         [](QRandomGenerator& r, int n, std::vector<Piece>& out) {
             static const QStringList levels{u"INFO"_s, u"DEBUG"_s, u"WARN"_s, u"ERROR"_s};
             int second = 0;
             // A line counts as 12 towards `n` and pushes ten pieces, so 20 000 words give 1667
             // lines.
             for (int i = 0; i < n; i += 12) {
                 second += r.bounded(3);
                 // The hour is fixed and minutes wrap at 60: second = 3725 gives 62 % 60 = 2 and
                 // 3725 % 60 = 5, hence 03:02:05. The milliseconds are drawn anew, so they need
                 // not rise within one second.
                 out.push_back(
                     {u"2026-12-15T03:%1:%2.%3Z"_s.arg(second / 60 % 60, 2, 10, QChar(u'0'))
                          .arg(second % 60, 2, 10, QChar(u'0'))
                          .arg(r.bounded(1000), 3, 10, QChar(u'0')),
                      u" "_s, 2});
                 out.push_back({levels[r.bounded(int(levels.size()))], u" [worker-"_s, 1});
                 out.push_back({QString::number(r.bounded(16)), u"] GET /api/v1/"_s, 2});
                 out.push_back({proseWord(r), u"/"_s, 0});
                 out.push_back({QString::number(r.bounded(100000)), u" "_s, 2});
                 out.push_back({r.bounded(10) ? u"200"_s : u"500"_s, u" in "_s, 2});
                 out.push_back({QString::number(r.bounded(500)), u" ms from 10.0.0."_s, 2});
                 out.push_back({QString::number(r.bounded(255)), u" user="_s, 2});
                 out.push_back({proseWord(r), u" session="_s, 0});
                 // The bound is unsigned because 2^31 does not fit an int; the id has at most
                 // eight hexadecimal digits.
                 out.push_back({QString::number(r.bounded(1u << 31), 16), u"\n"_s, 2});
             }
         },
         [](QRandomGenerator& r, int kind) {
             if (kind == 1)
                 return QString(r.bounded(2) ? u"INFO"_s : u"WARN"_s);
             // Timestamps and hexadecimal session ids are of kind 2 as well, so an edit turns them
             // into a plain decimal number.
             if (kind == 2)
                 return QString::number(r.bounded(100000));
             return proseWord(r);
         }},
        {"json",
         [](QRandomGenerator& r, int n, std::vector<Piece>& out) {
             static const QStringList keys{u"id"_s, u"price"_s, u"qty"_s, u"lat"_s, u"lon"_s};
             out.push_back({QString(), u"[\n"_s, 4});
             // One record is five keys, five numbers and four list values, 14 in all. It reads
             // {"id": 1, ..., "lon": 5, "values": [1, 2, 3, 4]} on a line of its own.
             for (int i = 0; i < n; i += 14) {
                 for (qsizetype k = 0; k < keys.size(); ++k) {
                     out.push_back({keys[k], u"\": "_s, 3});
                     out.back().word.prepend(k == 0 ? u"  {\""_s : u"\""_s);
                     out.push_back({number(r), u", "_s, 2});
                 }
                 out.push_back({u"\"values\": ["_s, QString(), 4});
                 for (int v = 0; v < 4; ++v)
                     out.push_back({number(r), v < 3 ? u", "_s : u"]},\n"_s, 2});
             }
             // Every record ends with a comma, so an empty object follows the last one to keep the
             // array valid JSON.
             out.push_back({QString(), u"  {}\n]\n"_s, 4});
         },
         [](QRandomGenerator& r, int kind) {
             // Only numbers are replaced. Keys and punctuation get an empty result, so the edited
             // file keeps its structure and still parses.
             if (kind == 2)
                 return number(r);
             return QString();
         }},
        {"cjk",
         [](QRandomGenerator& r, int n, std::vector<Piece>& out) {
             for (int i = 0; i < n; ++i) {
                 QString after;
                 // Eleven of twelve characters on average have nothing after them, so the text
                 // runs on without spaces. A third of the marks end the line, which makes about 36
                 // characters per line.
                 if (r.bounded(12) == 0)
                     after = r.bounded(3) ? u"，"_s : u"。\n"_s;
                 out.push_back({cjkCharacter(r), after, 0});
             }
         },
         [](QRandomGenerator& r, int) {
             return cjkCharacter(r);
         }},
        {"emoji",
         [](QRandomGenerator& r, int n, std::vector<Piece>& out) {
             for (int i = 0; i < n; ++i) {
                 // An emoji is always followed by a space, so a line breaks only where the 14th
                 // piece happens to be a prose word.
                 if (r.bounded(4) == 0)
                     out.push_back({emoji()[r.bounded(int(emoji().size()))], u" "_s, 1});
                 else
                     out.push_back({proseWord(r), i % 14 == 13 ? u"\n"_s : u" "_s, 0});
             }
         },
         [](QRandomGenerator& r, int kind) {
             if (kind == 1)
                 return emoji()[r.bounded(int(emoji().size()))];
             return proseWord(r);
         }},
        {"one-line",
         [](QRandomGenerator& r, int n, std::vector<Piece>& out) { prose(r, n, out, false); },
         [](QRandomGenerator& r, int) {
             return proseWord(r);
         }},
    };
    return all;
}

QString join(const std::vector<Piece>& pieces)
{
    QString text;
    for (const Piece& p : pieces)
        text += p.word + p.after;
    return text;
}

bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int generate(const QString& dir, int words)
{
    QDir().mkpath(dir);
    for (const Shape& shape : shapes()) {
        // The seed is fixed, so the same WORDS gives the same files again. The sequence continues
        // from the build into the choice of the edits.
        QRandomGenerator random(2026);
        std::vector<Piece> base;
        shape.build(random, words, base);
        std::vector<Piece> edited = base;
        std::vector<qsizetype> replaceable;
        for (qsizetype i = 0; i < qsizetype(edited.size()); ++i) {
            // The trial call only asks whether this kind can be replaced, but it also draws from
            // `random`; dropping or moving it would change which words the edit picks.
            if (!edited[size_t(i)].word.isEmpty() &&
                !shape.word(random, edited[size_t(i)].kind).isEmpty())
                replaceable.push_back(i);
        }
        // 5 % of the words, each replaced by a different one of its kind.
        const qsizetype changes = qsizetype(replaceable.size()) / 20;
        // The count is rounded down: 20 000 replaceable words give 1000 draws, fewer than 20 give
        // none and leave the edited text equal to the base. Draws are independent, so one piece
        // can be hit more than once.
        for (qsizetype c = 0; c < changes; ++c) {
            Piece& piece =
                edited[size_t(replaceable[size_t(random.bounded(int(replaceable.size())))])];
            QString word;
            // Ends only if the kind has at least two possible words, which holds for each kind
            // that gets here; a new shape must keep to that. Even a log level has two, INFO and
            // WARN.
            do
                word = shape.word(random, piece.kind);
            while (word == piece.word);
            piece.word = word;
        }
        // Another seed with the same builder and vocabulary: the text has the same form, but its
        // words are drawn independently of the base.
        QRandomGenerator other(4242);
        std::vector<Piece> rewritten;
        shape.build(other, words, rewritten);
        const QString stem = dir + u'/' + QLatin1StringView(shape.name);
        if (!writeFile(stem + u".txt"_s, join(base)) ||
            !writeFile(stem + u".edit.txt"_s, join(edited)) ||
            !writeFile(stem + u".rewrite.txt"_s, join(rewritten))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(stem));
            return 1;
        }
        std::printf("%s\n", shape.name);
    }
    return 0;
}

// When the file cannot be opened the result is empty, and both callers then return 1 without
// printing anything.
std::optional<QString> readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return text::decodeUtf8Strict(file.readAll());
}

int timeDiff(const QString& a, const QString& b, int runs)
{
    const std::optional<QString> input = readText(a);
    const std::optional<QString> output = readText(b);
    if (!input || !output)
        return 1;
    std::vector<double> ms;
    qsizetype removed = 0;
    qsizetype added = 0;
    qsizetype length = 0;
    for (int i = 0; i < runs; ++i) {
        // Each run starts with the freed heap handed back to the system, so it pays for
        // every page it touches, as the one diff of a palette run does.
        malloc_trim(0);
        QElapsedTimer clock;
        clock.start();
        const TextDiff diff = TextDiff::compute(*input, *output);
        const QString text = word_diff_format::plain(diff, false);
        // The clock is read while `diff` and `text` still exist, so freeing them is not part of
        // the time; neither is the trim, which runs before the clock starts.
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        removed = diff.removedTokens();
        added = diff.addedTokens();
        length = text.size();
    }
    std::sort(ms.begin(), ms.end());
    // With the default 15 runs this is index 7, the true median; an even number of runs takes the
    // upper of the two middle values. The counts and the text length come from the last run.
    std::printf("%.3f %lld %lld %lld\n", ms[ms.size() / 2], qlonglong(removed), qlonglong(added),
                qlonglong(length));
    return 0;
}

int printDiff(const QString& a, const QString& b)
{
    const std::optional<QString> input = readText(a);
    const std::optional<QString> output = readText(b);
    if (!input || !output)
        return 1;
    const QByteArray out =
        word_diff_format::plain(TextDiff::compute(*input, *output), false).toUtf8();
    // A short write, for example to a full disk, makes the exit status 1; an empty diff writes
    // nothing and still counts as success.
    return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) ? 0
                                                                                             : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == u"generate")
        return generate(args[2], args.size() > 3 ? args[3].toInt() : 20000);
    if (args.size() >= 4 && args[1] == u"time")
        return timeDiff(args[2], args[3], args.size() > 4 ? args[4].toInt() : 15);
    if (args.size() == 4 && args[1] == u"print")
        return printDiff(args[2], args[3]);
    std::fprintf(stderr, "usage: diff_bench generate DIR [WORDS] | time A B [RUNS] | print A B\n");
    // Status 2 is for wrong usage, while 1 reports a file that could not be read or written.
    return 2;
}
