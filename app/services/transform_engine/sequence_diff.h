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
    // Large ranges split at the furthest point a search reaches after a few dozen edits,
    // or after fewer where the two sides share little: the script may be longer than the
    // shortest where the text was rewritten, and the time stays near linear. Inputs of up
    // to a thousand tokens still get the shortest script.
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
