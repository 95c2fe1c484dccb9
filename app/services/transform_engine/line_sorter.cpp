// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/line_sorter.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numeric>
#include <thread>

namespace {

struct Item {
    // Eight bytes of key from the depth being sorted, big-endian, so comparing two words
    // compares those bytes in order; complemented when sorting descending.
    std::uint64_t word;
    const void* key;
    std::uint32_t length; // in code units of the key
    std::uint32_t index;
};

constexpr char16_t foldAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
}

// UTF-16 keys: four code units a word, A-Z read as a-z.
struct Utf16Keys {
    static constexpr std::uint32_t kUnitsPerWord = 4;

    static std::uint64_t load(const Item& item, std::uint64_t offset)
    {
        const auto* key = static_cast<const char16_t*>(item.key);
        if (offset + 4 <= item.length) {
            std::uint64_t x;
            std::memcpy(&x, key + offset, sizeof x);
            // Little-endian units u0 u1 u2 u3 to the word u0:u1:u2:u3.
            x = ((x & 0xFFFF0000FFFF0000ull) >> 16) | ((x & 0x0000FFFF0000FFFFull) << 16);
            x = (x >> 32) | (x << 32);
            if ((x & 0xFF80FF80FF80FF80ull) == 0) {
                // All ASCII: add 0x20 to the units in A..Z, four at a time.
                const std::uint64_t atLeastA = x + 0x003F003F003F003Full;
                const std::uint64_t aboveZ = x + 0x0025002500250025ull;
                return x | (((atLeastA & ~aboveZ) & 0x0080008000800080ull) >> 2);
            }
        }
        std::uint64_t word = 0;
        for (std::uint64_t unit = offset; unit < offset + 4; ++unit)
            word = (word << 16) | (unit < item.length ? foldAscii(key[unit]) : 0);
        return word;
    }
};

constexpr std::array<std::uint8_t, 256> makeUtf8Rank()
{
    std::array<std::uint8_t, 256> rank{};
    for (unsigned b = 0; b < 256; ++b)
        rank[b] = std::uint8_t(b);
    for (unsigned b = 'A'; b <= 'Z'; ++b)
        rank[b] = std::uint8_t(b + 32);
    for (unsigned b = 0xF0; b <= 0xF4; ++b)
        rank[b] = std::uint8_t(b - 2);
    rank[0xEE] = 0xF3;
    rank[0xEF] = 0xF4;
    return rank;
}

// UTF-8 keys: eight bytes a word, each read through a rank that folds A-Z onto a-z and
// puts the lead bytes of U+E000..U+FFFF (EE, EF) above those of supplementary characters
// (F0..F4). UTF-8 bytes order like code points; the rank makes them order like UTF-16
// code units, where a surrogate pair sorts below U+E000.
struct Utf8Keys {
    static constexpr std::uint32_t kUnitsPerWord = 8;

    static constexpr std::array<std::uint8_t, 256> kRank = makeUtf8Rank();

    static std::uint64_t load(const Item& item, std::uint64_t offset)
    {
        const auto* key = static_cast<const std::uint8_t*>(item.key);
        if (offset + 8 <= item.length) {
            std::uint64_t x;
            std::memcpy(&x, key + offset, sizeof x);
            x = __builtin_bswap64(x);
            if ((x & 0x8080808080808080ull) == 0) {
                // All ASCII: add 0x20 to the bytes in A..Z, eight at a time.
                const std::uint64_t atLeastA = x + 0x3F3F3F3F3F3F3F3Full;
                const std::uint64_t aboveZ = x + 0x2525252525252525ull;
                return x | (((atLeastA & ~aboveZ) & 0x8080808080808080ull) >> 2);
            }
        }
        std::uint64_t word = 0;
        for (std::uint64_t i = offset; i < offset + 8; ++i)
            word = (word << 8) | (i < item.length ? kRank[key[i]] : 0);
        return word;
    }
};

// The jobs of a parallel sort: ranges of items, taken by whichever thread is free.
struct Task {
    Item* begin;
    Item* end;
    std::uint64_t offset; // key units before the word held in each item
};

class TaskPool {
public:
    void push(const Task& task)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_tasks.push_back(task);
        }
        m_wake.notify_one();
    }

    // False once every task is done.
    bool pop(Task& task)
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_tasks.empty() || m_busy == 0; });
        if (m_tasks.empty())
            return false;
        task = m_tasks.back();
        m_tasks.pop_back();
        ++m_busy;
        return true;
    }

    void done()
    {
        bool idle = false;
        {
            const std::lock_guard lock(m_mutex);
            idle = --m_busy == 0 && m_tasks.empty();
        }
        if (idle)
            m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Task> m_tasks;
    int m_busy = 0;
};

template <typename Keys>
class Sorter {
public:
    static constexpr std::uint32_t W = Keys::kUnitsPerWord;

    explicit Sorter(bool descending)
        : m_descending(descending)
    {
    }

    std::uint64_t wordAt(const Item& item, std::uint64_t offset) const
    {
        const std::uint64_t word = Keys::load(item, offset);
        return m_descending ? ~word : word;
    }

    // How much key is left from `offset`: 0..W units, or W + 1 for more than a word.
    // Among keys whose words are equal, the one that ends first is the smaller.
    static std::uint32_t tail(const Item& item, std::uint64_t offset)
    {
        const std::uint64_t left = item.length > offset ? item.length - offset : 0;
        return std::uint32_t(std::min<std::uint64_t>(left, W + 1));
    }

    // Negative, zero or positive as `a` sorts before, with or after `b` at `offset`,
    // from the words already held in the items.
    int compareHere(const Item& a, const Item& b, std::uint64_t offset) const
    {
        if (a.word != b.word)
            return a.word < b.word ? -1 : 1;
        const std::uint32_t ta = tail(a, offset);
        const std::uint32_t tb = tail(b, offset);
        if (ta != tb)
            return (ta < tb) != m_descending ? -1 : 1;
        return 0;
    }

    // Whole keys from `offset` on, then input order.
    bool less(const Item& a, const Item& b, std::uint64_t offset) const
    {
        std::uint64_t wa = a.word;
        std::uint64_t wb = b.word;
        for (;;) {
            if (wa != wb)
                return wa < wb;
            const std::uint32_t ta = tail(a, offset);
            const std::uint32_t tb = tail(b, offset);
            if (ta != tb)
                return (ta < tb) != m_descending;
            if (ta <= W)
                return a.index < b.index; // equal keys
            offset += W;
            wa = wordAt(a, offset);
            wb = wordAt(b, offset);
        }
    }

    void insertionSort(Item* begin, Item* end, std::uint64_t offset) const
    {
        for (Item* i = begin + 1; i < end; ++i) {
            const Item item = *i;
            Item* j = i;
            while (j > begin && less(item, *(j - 1), offset)) {
                *j = *(j - 1);
                --j;
            }
            *j = item;
        }
    }

    const Item& medianOf3(const Item& a, const Item& b, const Item& c, std::uint64_t offset) const
    {
        if (compareHere(a, b, offset) < 0) {
            if (compareHere(b, c, offset) < 0)
                return b;
            return compareHere(a, c, offset) < 0 ? c : a;
        }
        if (compareHere(a, c, offset) < 0)
            return a;
        return compareHere(b, c, offset) < 0 ? c : b;
    }

    // Sorts the task's range; ranges of at least `grain` items split off go to `pool`.
    void sort(Task task, TaskPool* pool, std::ptrdiff_t grain) const
    {
        constexpr std::ptrdiff_t kSmall = 16;
        std::vector<Task> local{task};
        while (!local.empty()) {
            Task t = local.back();
            local.pop_back();
            for (;;) {
                const std::ptrdiff_t n = t.end - t.begin;
                if (n <= kSmall) {
                    insertionSort(t.begin, t.end, t.offset);
                    break;
                }
                const Item* mid = t.begin + n / 2;
                const Item* last = t.end - 1;
                Item pivot;
                if (n < 1024) {
                    pivot = medianOf3(*t.begin, *mid, *last, t.offset);
                } else {
                    const std::ptrdiff_t s = n / 8;
                    pivot = medianOf3(medianOf3(t.begin[0], t.begin[s], t.begin[2 * s], t.offset),
                                      medianOf3(mid[-s], *mid, mid[s], t.offset),
                                      medianOf3(last[-2 * s], last[-s], *last, t.offset), t.offset);
                }
                // Three ways: [begin, lt) before the pivot, [lt, gt) level with it,
                // [gt, end) after it.
                Item* lt = t.begin;
                Item* i = t.begin;
                Item* gt = t.end;
                while (i < gt) {
                    const int c = compareHere(*i, pivot, t.offset);
                    if (c < 0)
                        std::swap(*lt++, *i++);
                    else if (c > 0)
                        std::swap(*i, *--gt);
                    else
                        ++i;
                }
                for (const Task side : {Task{t.begin, lt, t.offset}, Task{gt, t.end, t.offset}}) {
                    if (side.end - side.begin < 2)
                        continue;
                    if (pool && side.end - side.begin >= grain)
                        pool->push(side);
                    else
                        local.push_back(side);
                }
                if (tail(pivot, t.offset) <= W) {
                    // The middle keys have all ended: they are equal, in input order.
                    std::sort(lt, gt,
                              [](const Item& a, const Item& b) { return a.index < b.index; });
                    break;
                }
                t = {lt, gt, t.offset + W};
                for (Item* k = t.begin; k < t.end; ++k)
                    k->word = wordAt(*k, t.offset);
            }
        }
    }

    void run(std::vector<Item>& items, bool parallel) const
    {
        if (items.size() < 2)
            return; // nothing to order, and an empty vector's data() may be null
        const Task all{items.data(), items.data() + items.size(), 0};
        if (!parallel) {
            sort(all, nullptr, 0);
            return;
        }
        TaskPool pool;
        pool.push(all);
        const std::ptrdiff_t grain =
            std::max<std::ptrdiff_t>(4096, std::ptrdiff_t(items.size()) / 64);
        const auto work = [&] {
            Task task;
            while (pool.pop(task)) {
                sort(task, &pool, grain);
                pool.done();
            }
        };
        std::thread helper(work);
        work();
        helper.join();
    }

private:
    bool m_descending;
};

bool useTwoThreads(std::size_t count)
{
    return count >= 100000 && std::thread::hardware_concurrency() > 1;
}

template <typename Keys, typename Index, typename KeyAt>
std::vector<Index> sortItems(std::size_t count, const KeyAt& keyAt, bool descending)
{
    const Sorter<Keys> sorter(descending);
    std::vector<Item> items(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto key = keyAt(i);
        Item& item = items[i];
        item.key = key.data();
        item.length = std::uint32_t(key.size());
        item.index = std::uint32_t(i);
        item.word = sorter.wordAt(item, 0);
    }
    sorter.run(items, useTwoThreads(count));
    std::vector<Index> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = Index(items[i].index);
    return order;
}

} // namespace

std::vector<qsizetype>
sortedOrder(qsizetype count, const std::function<QStringView(qsizetype)>& keyAt, bool descending)
{
    bool compact = count < qsizetype(UINT32_MAX);
    for (qsizetype i = 0; compact && i < count; ++i)
        compact = keyAt(i).size() < qsizetype(UINT32_MAX);
    if (!compact) {
        // Beyond what the compact items can hold: a plain comparison sort.
        std::vector<qsizetype> order(static_cast<size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        const auto less = [&keyAt](qsizetype a, qsizetype b) {
            const QStringView x = keyAt(a);
            const QStringView y = keyAt(b);
            return std::lexicographical_compare(
                x.utf16(), x.utf16() + x.size(), y.utf16(), y.utf16() + y.size(),
                [](char16_t p, char16_t q) { return foldAscii(p) < foldAscii(q); });
        };
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return descending ? less(b, a) : less(a, b);
        });
        return order;
    }
    return sortItems<Utf16Keys, qsizetype>(
        size_t(count),
        [&keyAt](size_t i) {
            const QStringView key = keyAt(qsizetype(i));
            return std::u16string_view(key.utf16(), size_t(key.size()));
        },
        descending);
}

std::vector<std::uint32_t>
sortedOrderUtf8(std::uint32_t count, const std::function<QByteArrayView(std::uint32_t)>& keyAt,
                bool descending)
{
    return sortItems<Utf8Keys, std::uint32_t>(
        count,
        [&keyAt](size_t i) {
            const QByteArrayView key = keyAt(std::uint32_t(i));
            return std::string_view(key.data(), size_t(key.size()));
        },
        descending);
}
