// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/sequence_diff.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace sequence_diff {

namespace {

constexpr int kNoForward = -1;
constexpr int kNoBackward = INT_MAX;
// Ranges of at most this many elements are searched to the end: small inputs get the
// shortest script whatever the precision, at a cost of at most (kLargeRange / 2)^2 steps.
constexpr int kLargeRange = 1024;
// Larger ranges split at the furthest point reached after this many edits. A split then
// costs about kCostLimit^2 steps and moves on by at least kCostLimit elements, so the
// whole comparison stays near linear; where edits are sparse the furthest point is the
// end of the right path through the first few dozen of them.
constexpr int kCostLimit = 64;
// A search whose edits each advance it less than this (in x + y; an edit alone advances it
// by one, each matched element by two) is in text the two sides do not share: in text
// edited here and there, long runs of equal tokens follow each edit.
constexpr int kSimilarProgress = 4;

struct Range {
    int a0, a1, b0, b1;
};

// One comparison. Diagonal d holds the points with x - y == d; fv[d] is the largest x a
// forward path of the current cost reaches on it, bv[d] the smallest x of a backward path.
class Myers {
public:
    Myers(const std::vector<int>& a, const std::vector<int>& b, char* removed, char* added,
          bool minimal)
        : m_a(a.data())
        , m_b(b.data())
        , m_removed(removed)
        , m_added(added)
        , m_n(int(a.size()))
        , m_m(int(b.size()))
        , m_offset(m_m + 1)
        // Left uninitialized: a search writes each diagonal before reading it, and touches
        // only the few it reaches, so the pages of the others are never faulted in.
        , m_fv(new int[a.size() + b.size() + 3])
        , m_bv(new int[a.size() + b.size() + 3])
        , m_minimal(minimal)
    {
    }

    void run()
    {
        std::vector<Range> pending{{0, m_n, 0, m_m}};
        while (!pending.empty()) {
            Range r = pending.back();
            pending.pop_back();
            while (r.a0 < r.a1 && r.b0 < r.b1 && m_a[r.a0] == m_b[r.b0]) {
                ++r.a0;
                ++r.b0;
            }
            while (r.a0 < r.a1 && r.b0 < r.b1 && m_a[r.a1 - 1] == m_b[r.b1 - 1]) {
                --r.a1;
                --r.b1;
            }
            int x = 0;
            int y = 0;
            if (r.a0 == r.a1 || r.b0 == r.b1 || !split(r, x, y) || (x == r.a0 && y == r.b0) ||
                (x == r.a1 && y == r.b1)) {
                // Nothing in common left, or (never seen) a split that would not progress.
                std::fill(m_removed + r.a0, m_removed + r.a1, 1);
                std::fill(m_added + r.b0, m_added + r.b1, 1);
                continue;
            }
            pending.push_back({x, r.a1, y, r.b1});
            pending.push_back({r.a0, x, r.b0, y});
        }
    }

private:
    int& fv(int d) { return m_fv[size_t(d + m_offset)]; }
    int& bv(int d) { return m_bv[size_t(d + m_offset)]; }

    // Finds a point of an edit script through the range: where the forward and the
    // backward searches meet, or the furthest either reached once the cost limit passed.
    bool split(const Range& r, int& sx, int& sy)
    {
        const int dmin = r.a0 - r.b1;
        const int dmax = r.a1 - r.b0;
        const int fmid = r.a0 - r.b0;
        const int bmid = r.a1 - r.b1;
        const bool odd = ((fmid - bmid) & 1) != 0;
        const bool bounded = !m_minimal && (r.a1 - r.a0) + (r.b1 - r.b0) > kLargeRange;
        int fmin = fmid;
        int fmax = fmid;
        int bmin = bmid;
        int bmax = bmid;
        fv(fmid) = r.a0;
        bv(bmid) = r.a1;
        for (int cost = 1;; ++cost) {
            if (fmin > dmin)
                fv(--fmin - 1) = kNoForward;
            else
                ++fmin;
            if (fmax < dmax)
                fv(++fmax + 1) = kNoForward;
            else
                --fmax;
            for (int d = fmax; d >= fmin; d -= 2) {
                const int fromLeft = fv(d - 1);
                const int fromAbove = fv(d + 1);
                int x = kNoForward;
                if (fromLeft != kNoForward && fromLeft < r.a1)
                    x = fromLeft + 1;
                if (fromAbove != kNoForward && fromAbove - d <= r.b1 && fromAbove > x)
                    x = fromAbove;
                if (x == kNoForward) {
                    fv(d) = kNoForward;
                    continue;
                }
                int y = x - d;
                while (x < r.a1 && y < r.b1 && m_a[x] == m_b[y]) {
                    ++x;
                    ++y;
                }
                fv(d) = x;
                if (odd && bmin <= d && d <= bmax && bv(d) != kNoBackward && bv(d) <= x) {
                    sx = x;
                    sy = y;
                    return true;
                }
            }

            if (bmin > dmin)
                bv(--bmin - 1) = kNoBackward;
            else
                ++bmin;
            if (bmax < dmax)
                bv(++bmax + 1) = kNoBackward;
            else
                --bmax;
            for (int d = bmax; d >= bmin; d -= 2) {
                const int fromRight = bv(d + 1);
                const int fromBelow = bv(d - 1);
                int x = kNoBackward;
                if (fromRight != kNoBackward && fromRight - 1 >= r.a0)
                    x = fromRight - 1;
                if (fromBelow != kNoBackward && fromBelow - d >= r.b0 && fromBelow < x)
                    x = fromBelow;
                if (x == kNoBackward) {
                    bv(d) = kNoBackward;
                    continue;
                }
                int y = x - d;
                while (x > r.a0 && y > r.b0 && m_a[x - 1] == m_b[y - 1]) {
                    --x;
                    --y;
                }
                bv(d) = x;
                if (!odd && fmin <= d && d <= fmax && fv(d) != kNoForward && x <= fv(d)) {
                    sx = x;
                    sy = y;
                    return true;
                }
            }

            if (!bounded)
                continue;
            // Where the two texts share little (a rewrite), every edit of the search buys
            // almost no progress and searching on only costs time: checked at every power
            // of two from 16 on, and the furthest point taken then.
            if (cost >= kCostLimit ||
                (cost >= 16 && (cost & (cost - 1)) == 0 &&
                 progress(r, fmin, fmax, bmin, bmax) < kSimilarProgress * cost))
                return furthest(r, fmin, fmax, bmin, bmax, sx, sy);
        }
    }

    // How far (in x + y) the better of the two searches has come.
    int progress(const Range& r, int fmin, int fmax, int bmin, int bmax)
    {
        int best = 0;
        for (int d = fmax; d >= fmin; d -= 2) {
            if (fv(d) != kNoForward)
                best = std::max(best, 2 * fv(d) - d - (r.a0 + r.b0));
        }
        for (int d = bmax; d >= bmin; d -= 2) {
            if (bv(d) != kNoBackward)
                best = std::max(best, (r.a1 + r.b1) - (2 * bv(d) - d));
        }
        return best;
    }

    bool furthest(const Range& r, int fmin, int fmax, int bmin, int bmax, int& sx, int& sy)
    {
        int forwardBest = -1;
        int forwardX = 0;
        for (int d = fmax; d >= fmin; d -= 2) {
            const int x = fv(d);
            if (x != kNoForward && 2 * x - d > forwardBest) {
                forwardBest = 2 * x - d;
                forwardX = x;
            }
        }
        int backwardBest = INT_MAX;
        int backwardX = 0;
        for (int d = bmax; d >= bmin; d -= 2) {
            const int x = bv(d);
            if (x != kNoBackward && 2 * x - d < backwardBest) {
                backwardBest = 2 * x - d;
                backwardX = x;
            }
        }
        const bool haveForward = forwardBest >= 0;
        const bool haveBackward = backwardBest != INT_MAX;
        if (!haveForward && !haveBackward)
            return false;
        if (haveForward &&
            (!haveBackward || (r.a1 + r.b1) - backwardBest < forwardBest - (r.a0 + r.b0))) {
            sx = forwardX;
            sy = forwardBest - forwardX;
        } else {
            sx = backwardX;
            sy = backwardBest - backwardX;
        }
        return true;
    }

    const int* m_a;
    const int* m_b;
    char* m_removed;
    char* m_added;
    int m_n;
    int m_m;
    int m_offset;
    std::unique_ptr<int[]> m_fv;
    std::unique_ptr<int[]> m_bv;
    bool m_minimal;
};

} // namespace

Edits compare(const std::vector<int>& a, const std::vector<int>& b, int idCount,
              Precision precision)
{
    const size_t n = a.size();
    const size_t m = b.size();
    Edits edits{std::vector<char>(n, 0), std::vector<char>(m, 0)};

    size_t prefix = 0;
    while (prefix < n && prefix < m && a[prefix] == b[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && a[n - 1 - suffix] == b[m - 1 - suffix])
        ++suffix;

    // Elements that occur only on one side are edits in every script; the search runs
    // over the rest, which is all a shared vocabulary leaves it.
    std::vector<char> inA(size_t(idCount), 0);
    std::vector<char> inB(size_t(idCount), 0);
    for (size_t i = prefix; i < n - suffix; ++i)
        inA[size_t(a[i])] = 1;
    for (size_t j = prefix; j < m - suffix; ++j)
        inB[size_t(b[j])] = 1;
    std::vector<int> keptA;
    std::vector<int> keptB;
    std::vector<int> whereA;
    std::vector<int> whereB;
    for (size_t i = prefix; i < n - suffix; ++i) {
        if (inB[size_t(a[i])]) {
            keptA.push_back(a[i]);
            whereA.push_back(int(i));
        } else {
            edits.removed[i] = 1;
        }
    }
    for (size_t j = prefix; j < m - suffix; ++j) {
        if (inA[size_t(b[j])]) {
            keptB.push_back(b[j]);
            whereB.push_back(int(j));
        } else {
            edits.added[j] = 1;
        }
    }

    std::vector<char> removed(keptA.size(), 0);
    std::vector<char> added(keptB.size(), 0);
    Myers(keptA, keptB, removed.data(), added.data(), precision == Precision::minimal).run();
    for (size_t i = 0; i < keptA.size(); ++i)
        edits.removed[size_t(whereA[i])] = removed[i];
    for (size_t j = 0; j < keptB.size(); ++j)
        edits.added[size_t(whereB[j])] = added[j];
    return edits;
}

} // namespace sequence_diff
