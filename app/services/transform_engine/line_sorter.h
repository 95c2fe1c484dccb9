// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <vector>

// The order that sorts `keys` by code units, with the ASCII letters A to Z read as a to z,
// ascending or descending, keeping equal keys in their input order. A multikey quicksort
// that compares eight bytes of key at a time: keys that share long prefixes (paths, log
// lines) cost one pass per eight shared bytes, duplicates settle as soon as they are seen
// to be equal, and nothing recurses however long the keys are. Large inputs are sorted on
// two threads.
std::vector<qsizetype>
sortedOrder(qsizetype count, const std::function<QStringView(qsizetype)>& keyAt, bool descending);

// The same order for keys held in UTF-8: each key sorts where its UTF-16 form would, with
// the ASCII letters A to Z read as a to z (so ASCII keys need no lower-cased copy).
// `count` must be below 2^32 and every key shorter than 4 GiB.
std::vector<std::uint32_t>
sortedOrderUtf8(std::uint32_t count, const std::function<QByteArrayView(std::uint32_t)>& keyAt,
                bool descending);
