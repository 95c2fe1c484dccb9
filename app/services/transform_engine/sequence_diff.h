// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

// Myers' O(ND) difference of two sequences of small non-negative integers (token ids),
// in linear space: common prefix and suffix trimmed, elements without any match on the
// other side set aside first (they can never be part of a common subsequence), then the
// middle snake split recursively.
namespace sequence_diff {

enum class Precision {
    // The shortest edit script, however long the search takes.
    minimal,
    // Once a split has searched more than about the square root of the input's length in
    // edits, it takes the furthest point reached instead: the script may be a little longer
    // than the shortest, the time stays near linear on inputs that share little.
    bounded,
};

struct Edits {
    std::vector<char> removed; // per element of a: not in the common subsequence
    std::vector<char> added;   // per element of b
};

// `idCount` is one more than the largest id in either sequence.
Edits compare(const std::vector<int>& a, const std::vector<int>& b, int idCount,
              Precision precision);

} // namespace sequence_diff
