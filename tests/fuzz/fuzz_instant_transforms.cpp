// SPDX-License-Identifier: MIT
#include "tests/fuzz/instant_transform_checks.h"

#include <cstddef>
#include <cstdint>

// libFuzzer entry point; the seeded driver calls it too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    checkInstantTransforms(textFromFuzzBytes(data, size));
    return 0;
}
