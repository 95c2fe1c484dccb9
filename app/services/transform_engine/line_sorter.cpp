// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/line_sorter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <thread>

namespace {

struct Item {
    const char16_t* key;
    // The four code units of the block being sorted on, copied next to the item so the
    // passes over a range stream through memory instead of chasing every key.
    std::uint64_t block;
    std::uint32_t length;
    std::uint32_t index;
};

constexpr qsizetype kBlockBytes = 8;

// The four units of block `block` (units 4*block ..), zero-padded.
std::uint64_t loadBlock(const Item& item, qsizetype block)
{
    std::uint64_t packed = 0;
    for (qsizetype unit = block * 4; unit < block * 4 + 4; ++unit)
        packed = (packed << 16) | (unit < qsizetype(item.length) ? item.key[unit] : 0);
    return packed;
}

// Bucket of an item at byte depth `depth` (two bytes per code unit, high byte first);
// 0 when the key has ended, so shorter keys sort before their extensions.
unsigned bucketOf(const Item& item, qsizetype depth)
{
    if (depth / 2 >= qsizetype(item.length))
        return 0;
    const int shift = int(kBlockBytes - 1 - depth % kBlockBytes) * 8;
    return 1 + unsigned((item.block >> shift) & 0xFF);
}

// Compares the keys from code unit `from` on.
bool keyLess(const Item& a, const Item& b, qsizetype from)
{
    const std::u16string_view ka(a.key + from, size_t(a.length - from));
    const std::u16string_view kb(b.key + from, size_t(b.length - from));
    return ka < kb;
}

void insertionSort(Item* items, qsizetype n, qsizetype fromUnit, bool descending)
{
    for (qsizetype i = 1; i < n; ++i) {
        const Item item = items[i];
        qsizetype j = i;
        while (j > 0 && (descending ? keyLess(items[j - 1], item, fromUnit)
                                    : keyLess(item, items[j - 1], fromUnit))) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

// Stable MSD radix sort of items[begin, end) whose keys agree on their first
// `depth` bytes. Work is a stack of ranges, so long shared prefixes need no recursion.
// Each range's items live either in `items` or, after a distribution, in `scratch`.
void msdSort(std::vector<Item>& items, std::vector<Item>& scratch, qsizetype begin, qsizetype end,
             qsizetype depth, bool descending)
{
    struct Task {
        qsizetype begin;
        qsizetype end;
        qsizetype depth;
        bool inScratch;
    };
    constexpr qsizetype kSmall = 24;
    std::vector<Task> tasks{{begin, end, depth, false}};
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        const qsizetype size = task.end - task.begin;
        Item* const here = (task.inScratch ? scratch : items).data() + task.begin;
        Item* const home = items.data() + task.begin;
        if (size <= kSmall) {
            if (task.inScratch) {
                for (qsizetype i = 0; i < size; ++i)
                    home[i] = here[i];
            }
            insertionSort(home, size, task.depth / 2, descending);
            continue;
        }

        qsizetype depth = task.depth;
        if (depth % kBlockBytes == 0) {
            for (qsizetype i = 0; i < size; ++i)
                here[i].block = loadBlock(here[i], depth / kBlockBytes);
        }
        std::array<qsizetype, 258> counts{};
        if (depth % 2 == 0) {
            // Count the low bytes in the same pass: when the high bytes all agree (ASCII
            // text), the sort goes straight on to the low byte.
            std::array<qsizetype, 258> lowCounts{};
            for (qsizetype i = 0; i < size; ++i) {
                ++counts[bucketOf(here[i], depth) + 1];
                ++lowCounts[bucketOf(here[i], depth + 1) + 1];
            }
            const auto single = std::find(counts.begin() + 1, counts.end(), size);
            if (single != counts.end() && single != counts.begin() + 1) {
                counts = lowCounts;
                ++depth;
            }
        } else {
            for (qsizetype i = 0; i < size; ++i)
                ++counts[bucketOf(here[i], depth) + 1];
        }
        if (std::find(counts.begin() + 1, counts.end(), size) != counts.end()) {
            // One bucket only: nothing moves. When every key has ended they are equal
            // and already in input order.
            if (counts[1] == size) {
                if (task.inScratch)
                    std::copy(here, here + size, home);
            } else {
                tasks.push_back({task.begin, task.end, depth + 1, task.inScratch});
            }
            continue;
        }

        // Ended keys first when ascending, last when descending.
        std::array<qsizetype, 257> start{};
        qsizetype offset = 0;
        for (unsigned k = 0; k < 257; ++k) {
            const unsigned b = descending ? (k < 256 ? 256 - k : 0) : k;
            start[b] = offset;
            offset += counts[b + 1];
        }
        Item* const there = (task.inScratch ? items : scratch).data() + task.begin;
        std::array<qsizetype, 257> next = start;
        for (qsizetype i = 0; i < size; ++i)
            there[next[bucketOf(here[i], depth)]++] = here[i];

        const bool nowInScratch = !task.inScratch;
        for (unsigned b = 0; b < 257; ++b) {
            const qsizetype count = counts[b + 1];
            const qsizetype from = task.begin + start[b];
            if (b == 0 || count == 1) {
                // Settled: ended keys are all equal, a single key is alone.
                if (nowInScratch && count == 1)
                    items[size_t(from)] = scratch[size_t(from)];
                else if (nowInScratch && count > 1)
                    std::copy(scratch.data() + from, scratch.data() + from + count,
                              items.data() + from);
            } else if (count > 1) {
                tasks.push_back({from, from + count, depth + 1, nowInScratch});
            }
        }
    }
}

// Runs `work(0)` here and, for large inputs, `work(1)` on a second thread.
template <typename Work>
void inParallel(bool parallel, Work work)
{
    if (!parallel) {
        work(0);
        return;
    }
    std::thread helper([&work] { work(1); });
    work(0);
    helper.join();
}

// Stable LSD radix sort on the items' first block, a byte at a time, streaming through
// memory; bytes that are the same everywhere (the high bytes of ASCII) cost one counting
// pass and no move. Large inputs are counted and scattered in two halves on two threads;
// within a bucket the first half's items come first, which keeps the sort stable.
void lsdSortFirstBlock(std::vector<Item>& items, std::vector<Item>& buffer, bool parallel)
{
    const size_t n = items.size();
    const size_t halves[3] = {0, parallel ? n / 2 : n, n};
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<std::array<size_t, 256>, 2> counts{};
        inParallel(parallel, [&](int half) {
            for (size_t i = halves[half]; i < halves[half + 1]; ++i)
                ++counts[size_t(half)][(items[i].block >> shift) & 0xFF];
        });
        std::array<std::array<size_t, 256>, 2> offsets{};
        size_t offset = 0;
        bool single = false;
        for (size_t b = 0; b < 256; ++b) {
            single = single || counts[0][b] + counts[1][b] == n;
            offsets[0][b] = offset;
            offsets[1][b] = offset + counts[0][b];
            offset += counts[0][b] + counts[1][b];
        }
        if (single)
            continue;
        inParallel(parallel, [&](int half) {
            auto& next = offsets[size_t(half)];
            for (size_t i = halves[half]; i < halves[half + 1]; ++i)
                buffer[next[(items[i].block >> shift) & 0xFF]++] = items[i];
        });
        items.swap(buffer);
    }
}

struct Group {
    qsizetype begin;
    qsizetype end;
    qsizetype depth;
};

} // namespace

std::vector<qsizetype>
sortedOrder(qsizetype count, const std::function<QStringView(qsizetype)>& keyAt, bool descending)
{
    const qsizetype n = count;
    std::vector<qsizetype> order(static_cast<size_t>(n));
    if (n >= qsizetype(UINT32_MAX)) {
        // Beyond what the compact items can index: a plain comparison sort.
        std::iota(order.begin(), order.end(), 0);
        const auto view = [&keyAt](qsizetype i) {
            const QStringView key = keyAt(i);
            return std::u16string_view(key.utf16(), size_t(key.size()));
        };
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return descending ? view(b) < view(a) : view(a) < view(b);
        });
        return order;
    }

    // First by the first four units (descending sorts their complements), which
    // settles most lines with sequential passes; then each group of equal first blocks
    // by the rest of its keys.
    std::vector<Item> items(static_cast<size_t>(n));
    std::vector<Item> scratch(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        Item& item = items[size_t(i)];
        const QStringView key = keyAt(i);
        item = {key.utf16(), 0, std::uint32_t(std::min<qsizetype>(key.size(), UINT32_MAX)),
                std::uint32_t(i)};
        item.block = loadBlock(item, 0);
        if (descending)
            item.block = ~item.block;
    }
    const bool parallel = n >= 100000 && std::thread::hardware_concurrency() > 1;
    lsdSortFirstBlock(items, scratch, parallel);

    std::vector<Group> groups;
    for (qsizetype runStart = 0; runStart < n;) {
        qsizetype runEnd = runStart + 1;
        bool shortKey = items[size_t(runStart)].length < 4;
        while (runEnd < n && items[size_t(runEnd)].block == items[size_t(runStart)].block) {
            shortKey = shortKey || items[size_t(runEnd)].length < 4;
            ++runEnd;
        }
        // Packing pads with zeros, so a key shorter than four units can tie with one
        // that holds NULs: such a group is sorted from its first byte.
        if (runEnd - runStart > 1)
            groups.push_back({runStart, runEnd, shortKey ? 0 : kBlockBytes});
        runStart = runEnd;
    }

    // Groups own disjoint ranges, so a second thread can take some of them.
    std::atomic<size_t> nextGroup{0};
    const auto work = [&] {
        for (size_t g = nextGroup++; g < groups.size(); g = nextGroup++)
            msdSort(items, scratch, groups[g].begin, groups[g].end, groups[g].depth, descending);
    };
    if (parallel && groups.size() > 1) {
        std::thread helper(work);
        work();
        helper.join();
    } else {
        work();
    }

    for (qsizetype i = 0; i < n; ++i)
        order[size_t(i)] = items[size_t(i)].index;
    return order;
}
