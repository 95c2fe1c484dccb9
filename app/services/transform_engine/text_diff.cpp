// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/text_diff.h"

#include "app/services/transform_engine/diff_tokens.h"

#include <algorithm>

namespace {

using diff_tokens::Tokens;

// Equal tokens get equal ids. A single ASCII character (a space, a comma, a line feed:
// most tokens) is its own id; longer tokens are looked up in an open-addressing table
// that points into the texts.
class Dictionary {
public:
    // Ids below 128 belong to single ASCII characters and looked-up tokens are numbered from 128
    // up, so the two ranges cannot collide.
    static constexpr int kFirstLookedUp = 128;

    // Sized for distinct tokens, which are few beside all tokens; it grows when needed.
    Dictionary() { m_slots.assign(4096, Slot{}); }

    // Call it on both texts with the same dictionary, or equal tokens would get unrelated ids. The
    // table keeps pointers into the text, which has to stay alive and unmodified while the
    // dictionary is in use.
    std::vector<int> ids(QStringView text, const Tokens& tokens)
    {
        std::vector<int> result(size_t(tokens.size()));
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            const qsizetype start = tokens.start(i);
            const qsizetype length = tokens.end(i) - start;
            const char16_t* chars = text.utf16() + start;
            result[size_t(i)] =
                (length == 1 && chars[0] < kFirstLookedUp) ? int(chars[0]) : lookUp(chars, length);
        }
        return result;
    }

    // One more than the largest id given out so far, so read it only after the last call to ids().
    int count() const { return kFirstLookedUp + m_count; }

private:
    struct Slot {
        const char16_t* chars = nullptr;
        qsizetype length = 0;
        quint64 hash = 0;
        // A negative id marks an empty slot.
        int id = -1;
    };

    // Linear probing: the search steps from slot to slot until it finds the token or an empty slot
    // to put it in. An empty slot is certain to turn up because the table is kept at most half
    // full.
    int lookUp(const char16_t* chars, qsizetype length)
    {
        quint64 hash = 0xcbf29ce484222325ull;
        for (qsizetype k = 0; k < length; ++k)
            hash = (hash ^ chars[k]) * 0x100000001b3ull;
        const size_t mask = m_slots.size() - 1;
        // The mask keeps only the low bits, so the high bits of the hash are folded into them
        // first. It works as a remainder because the size stays a power of two: 4096, then
        // doubled.
        for (size_t at = size_t(hash ^ (hash >> 29)) & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.id < 0) {
                slot = {chars, length, hash, kFirstLookedUp + m_count++};
                if (size_t(m_count) * 2 > m_slots.size())
                    grow();
                // grow() replaces the table and leaves the slot reference dangling, so the id is
                // worked out from the count: the first token gives 128 + 1 - 1 = 128.
                return kFirstLookedUp + m_count - 1;
            }
            if (slot.hash == hash && slot.length == length &&
                std::equal(chars, chars + length, slot.chars))
                return slot.id;
        }
    }

    // Positions depend on the table size, so each entry is placed again from its stored hash. The
    // entries are known to differ, so no text is compared.
    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2, Slot{});
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id < 0)
                continue;
            size_t at = size_t(slot.hash ^ (slot.hash >> 29)) & mask;
            while (m_slots[at].id >= 0)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    int m_count = 0;
};

// Tokens input[a0, a1) give way to output[b0, b1); the tokens between two groups are equal.
struct Group {
    qsizetype a0, a1, b0, b1;
};

// Walks both flag lists in step. Removed {0,1,0} and added {0,1,1,0} pass one equal pair, then
// give a single group a [1,2), b [1,3).
std::vector<Group> groupsOf(const sequence_diff::Edits& edits)
{
    std::vector<Group> groups;
    const size_t n = edits.removed.size();
    const size_t m = edits.added.size();
    size_t i = 0;
    size_t j = 0;
    while (i < n || j < m) {
        if ((i < n && edits.removed[i]) || (j < m && edits.added[j])) {
            Group g{qsizetype(i), 0, qsizetype(j), 0};
            while (i < n && edits.removed[i])
                ++i;
            while (j < m && edits.added[j])
                ++j;
            g.a1 = qsizetype(i);
            g.b1 = qsizetype(j);
            groups.push_back(g);
        } else {
            // Neither token is flagged, so the two are a matched pair. This needs as many
            // unflagged elements in one list as in the other.
            ++i;
            ++j;
        }
    }
    return groups;
}

// A group that only removes (or only adds) can often sit in several places with the same
// cost: "a b" -> "a x b" adds "x " or " x". It goes to the first place where it starts
// with a word or a mark rather than with white space, so an added line ends with its own
// line break and an added word is followed by its space. It never touches its neighbours.
void slide(std::vector<Group>& groups, const std::vector<int>& idsA, const std::vector<int>& idsB,
           const Tokens& tokensA, const Tokens& tokensB)
{
    for (size_t k = 0; k < groups.size(); ++k) {
        Group& g = groups[k];
        const bool removes = g.b0 == g.b1;
        if (removes == (g.a0 == g.a1))
            continue; // a replacement stays where it is
        const std::vector<int>& ids = removes ? idsA : idsB;
        const Tokens& tokens = removes ? tokensA : tokensB;
        qsizetype& s = removes ? g.a0 : g.b0;
        qsizetype& e = removes ? g.a1 : g.b1;
        // The + 1 here and the - 1 below leave at least one equal token between neighbouring
        // groups, so they never merge. Groups are handled left to right, so the previous one is
        // already in its final place.
        const qsizetype lowest = k > 0 ? (removes ? groups[k - 1].a1 : groups[k - 1].b1) + 1 : 0;
        const qsizetype highest = k + 1 < groups.size()
                                      ? (removes ? groups[k + 1].a0 : groups[k + 1].b0) - 1
                                      : (removes ? qsizetype(idsA.size()) : qsizetype(idsB.size()));
        // Both sides move together, since the equal tokens that cross the group exist in both
        // texts. s and e refer into g and follow along.
        const auto shift = [&](qsizetype by) {
            g.a0 += by;
            g.a1 += by;
            g.b0 += by;
            g.b1 += by;
        };
        // First as far left as possible: one step left is allowed when the token before the group
        // equals its last one. For "a x b" an added "x " at [2,4) moves to " x" at [1,3).
        while (s > lowest && ids[size_t(e - 1)] == ids[size_t(s - 1)])
            shift(-1);
        // Then right again, only while the group starts with white space: [1,3) goes back to
        // [2,4), which starts with "x".
        while (e < highest && diff_tokens::isBlank(tokens.kind(s)) &&
               ids[size_t(s)] == ids[size_t(e)])
            shift(1);
    }
}

qsizetype countWords(const Tokens& tokens, qsizetype from, qsizetype to)
{
    qsizetype words = 0;
    for (qsizetype i = from; i < to; ++i)
        words += diff_tokens::isWord(tokens.kind(i)) ? 1 : 0;
    return words;
}

} // namespace

// Both texts are split into tokens, the tokens turned into ids and compared, and the edit flags
// gathered into groups. The groups are slid into place before runs and changes are built from
// them, because the offsets stored there are final.
TextDiff TextDiff::compute(const QString& input, const QString& output, Precision precision)
{
    TextDiff diff;
    diff.m_input = input;
    diff.m_output = output;

    const Tokens tokensA = diff_tokens::split(input);
    const Tokens tokensB = diff_tokens::split(output);
    std::vector<Group> groups;
    {
        // The scope frees the table and the ids once the groups, which are all the rest needs, are
        // settled.
        Dictionary dictionary;
        const std::vector<int> idsA = dictionary.ids(input, tokensA);
        const std::vector<int> idsB = dictionary.ids(output, tokensB);
        groups = groupsOf(sequence_diff::compare(idsA, idsB, dictionary.count(), precision));
        slide(groups, idsA, idsB, tokensA, tokensB);
    }

    diff.m_inputWords = countWords(tokensA, 0, tokensA.size());
    diff.m_outputWords = countWords(tokensB, 0, tokensB.size());

    // Takes token indices and stores text offsets. An end index may equal the token count, so
    // start() has to accept that too and give the end of the text.
    const auto addRun = [&](RunKind kind, qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1) {
        diff.m_runs.append(
            {kind, tokensA.start(a0), tokensA.start(a1), tokensB.start(b0), tokensB.start(b1)});
    };
    qsizetype a = 0;
    qsizetype b = 0;
    for (size_t k = 0; k < groups.size();) {
        // Edits of neighbouring words, one space apart, make one change.
        size_t last = k;
        // "red big" to "blue small" gives groups [0,1) and [2,3) with only the space token 1
        // between them, so they join. The index test comes first and ensures that token exists.
        while (last + 1 < groups.size() && groups[last + 1].a0 == groups[last].a1 + 1 &&
               tokensA.kind(groups[last].a1) == diff_tokens::Kind::space)
            ++last;
        if (a < groups[k].a0)
            addRun(RunKind::equal, a, groups[k].a0, b, groups[k].b0);
        Change change;
        change.firstRun = diff.m_runs.size();
        for (size_t i = k; i <= last; ++i) {
            const Group& g = groups[i];
            // The space that joined this group to the previous one: one token on each side, just
            // before the group.
            if (i > k)
                addRun(RunKind::equal, g.a0 - 1, g.a0, g.b0 - 1, g.b0);
            if (g.a0 < g.a1)
                addRun(RunKind::removed, g.a0, g.a1, g.b0, g.b0);
            // Placed at a1, after the removed text, so input offsets never step back from one run
            // to the next.
            if (g.b0 < g.b1)
                addRun(RunKind::added, g.a1, g.a1, g.b0, g.b1);
            diff.m_removedTokens += g.a1 - g.a0;
            diff.m_addedTokens += g.b1 - g.b0;
            diff.m_removedWords += countWords(tokensA, g.a0, g.a1);
            diff.m_addedWords += countWords(tokensB, g.b0, g.b1);
        }
        change.runCount = diff.m_runs.size() - change.firstRun;
        change.inputStart = tokensA.start(groups[k].a0);
        change.inputEnd = tokensA.start(groups[last].a1);
        change.outputStart = tokensB.start(groups[k].b0);
        change.outputEnd = tokensB.start(groups[last].b1);
        diff.m_changes.append(change);
        a = groups[last].a1;
        b = groups[last].b1;
        k = last + 1;
    }
    // The equal tail after the last change. Identical texts have no groups and become this one
    // run; two empty texts get no run.
    if (a < tokensA.size())
        addRun(RunKind::equal, a, tokensA.size(), b, tokensB.size());
    return diff;
}

// The view points into this object's own strings, so it must not outlive them; the same holds for
// removedText() and addedText().
QStringView TextDiff::text(const Run& run) const
{
    if (run.kind == RunKind::added)
        return QStringView(m_output).sliced(run.outputStart, run.outputEnd - run.outputStart);
    return QStringView(m_input).sliced(run.inputStart, run.inputEnd - run.inputStart);
}

QStringView TextDiff::removedText(const Change& change) const
{
    return QStringView(m_input).sliced(change.inputStart, change.inputEnd - change.inputStart);
}

QStringView TextDiff::addedText(const Change& change) const
{
    return QStringView(m_output).sliced(change.outputStart, change.outputEnd - change.outputStart);
}

// Compares in whole numbers to avoid rounding: with 10 words on each side, 13 edited words give 39
// > 40, false, and 14 give 42 > 40, true. Texts without words never count as rewritten.
bool TextDiff::mostlyRewritten() const
{
    const qsizetype words = m_inputWords + m_outputWords;
    return words > 0 && 3 * (m_removedWords + m_addedWords) > 2 * words;
}

// Copies the input between changes and picks one side for each change. This relies on the changes
// being in text order without overlap, as compute() builds them; `at` is the input offset already
// dealt with.
QString TextDiff::withAccepted(const QList<bool>& accepted) const
{
    QString result;
    result.reserve(std::max(m_input.size(), m_output.size()));
    qsizetype at = 0;
    for (qsizetype i = 0; i < m_changes.size(); ++i) {
        const Change& change = m_changes[i];
        result += QStringView(m_input).sliced(at, change.inputStart - at);
        result += accepted.value(i, false) ? addedText(change) : removedText(change);
        at = change.inputEnd;
    }
    result += QStringView(m_input).sliced(at);
    return result;
}

// Only one break is dropped per text: "a\n" equals "a", but "a\n\n" does not. CR LF is tested
// first, or its CR would be left behind.
bool isUnchanged(QStringView input, QStringView output)
{
    const auto withoutFinalBreak = [](QStringView text) {
        if (text.endsWith(u"\r\n"))
            return text.chopped(2);
        if (text.endsWith(u'\n') || text.endsWith(u'\r'))
            return text.chopped(1);
        return text;
    };
    return withoutFinalBreak(input) == withoutFinalBreak(output);
}
