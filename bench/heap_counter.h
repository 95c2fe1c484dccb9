// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Live and peak heap bytes of this process, counted by the allocation functions that
// heap_counter.cpp puts in front of glibc's (Qt and the library allocate through them).
namespace heap_counter {

std::size_t live();
std::size_t peak();
// Starts a new peak from the current live size.
void resetPeak();

} // namespace heap_counter
