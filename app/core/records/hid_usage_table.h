// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

// Physical keys are stored as USB HID usages (page in the upper 16 bits, usage id in the
// lower); X11 reports Linux evdev codes (X11 keycode = evdev code + 8). This table maps
// between them for the keyboard page, so a chord recorded on one machine reads back the
// same on another.
namespace hid_usage {

inline constexpr std::uint32_t kKeyboardPage = 0x07;

constexpr std::uint32_t keyboardUsage(std::uint32_t id)
{
    return (kKeyboardPage << 16) | id;
}

// The HID usage of an evdev key code, if the table knows it.
std::optional<std::uint32_t> fromEvdev(std::uint32_t evdevCode);
// The evdev key code of a HID usage, if the table knows it.
std::optional<std::uint32_t> toEvdev(std::uint32_t usage);
bool isKnown(std::uint32_t usage);

} // namespace hid_usage
