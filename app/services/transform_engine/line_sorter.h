// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QStringView>

#include <functional>
#include <vector>

// The order that sorts `keys` by code units, ascending or descending, keeping equal keys
// in their input order: a stable byte-wise radix sort, linear in the bytes that tell
// the keys apart, with no recursion however long the keys are.
std::vector<qsizetype>
sortedOrder(qsizetype count, const std::function<QStringView(qsizetype)>& keyAt, bool descending);
