// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

// Logical keys (Qt::Key codes) and the physical key (USB HID usage) that produces them on
// a US keyboard, so a chord written with a logical key compares equal to the same chord
// recorded from the physical key.
namespace logical_keys {

std::optional<std::uint32_t> physicalUsage(std::uint32_t qtKey);
std::optional<std::uint32_t> logicalKey(std::uint32_t usage);

} // namespace logical_keys
