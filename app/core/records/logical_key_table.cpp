// SPDX-License-Identifier: MIT
#include "app/core/records/logical_key_table.h"

#include "app/core/records/hid_usage_table.h"

#include <Qt>

#include <array>
#include <utility>

namespace logical_keys {
namespace {

using Pair = std::pair<std::uint32_t, std::uint32_t>; // Qt key, HID keyboard usage id

// Converts between Qt key codes and HID keyboard usages in both directions. Letters, digits and
// function keys form consecutive runs in both numberings and are mapped by offset, while this
// table holds the keys that follow no common order. The two directions repeat the same ranges, so
// a change to one must be mirrored in the other for a key to survive the round trip. Each key and
// each id appears here once, which makes the lookup unambiguous both ways.
constexpr std::array kSpecialKeys{
    Pair{Qt::Key_Return, 0x28},       Pair{Qt::Key_Escape, 0x29},
    Pair{Qt::Key_Backspace, 0x2A},    Pair{Qt::Key_Tab, 0x2B},
    Pair{Qt::Key_Space, 0x2C},        Pair{Qt::Key_Minus, 0x2D},
    Pair{Qt::Key_Equal, 0x2E},        Pair{Qt::Key_BracketLeft, 0x2F},
    Pair{Qt::Key_BracketRight, 0x30}, Pair{Qt::Key_Backslash, 0x31},
    Pair{Qt::Key_Semicolon, 0x33},    Pair{Qt::Key_Apostrophe, 0x34},
    Pair{Qt::Key_QuoteLeft, 0x35},    Pair{Qt::Key_Comma, 0x36},
    Pair{Qt::Key_Period, 0x37},       Pair{Qt::Key_Slash, 0x38},
    Pair{Qt::Key_CapsLock, 0x39},     Pair{Qt::Key_Print, 0x46},
    Pair{Qt::Key_ScrollLock, 0x47},   Pair{Qt::Key_Pause, 0x48},
    Pair{Qt::Key_Insert, 0x49},       Pair{Qt::Key_Home, 0x4A},
    Pair{Qt::Key_PageUp, 0x4B},       Pair{Qt::Key_Delete, 0x4C},
    Pair{Qt::Key_End, 0x4D},          Pair{Qt::Key_PageDown, 0x4E},
    Pair{Qt::Key_Right, 0x4F},        Pair{Qt::Key_Left, 0x50},
    Pair{Qt::Key_Down, 0x51},         Pair{Qt::Key_Up, 0x52},
};

std::optional<std::uint32_t> usageId(std::uint32_t qtKey)
{
    // Qt::Key_M is 12 past Key_A, which gives 0x04 + 12 = 0x10.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 0x04 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_9)
        return 0x1E + (qtKey - Qt::Key_1);
    // Zero needs its own case: HID places it after 9, at 0x27, whereas Qt numbers it before 1.
    if (qtKey == Qt::Key_0)
        return 0x27;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 0x3A + (qtKey - Qt::Key_F1);
    // F13 to F24 are a separate run because their usages start at 0x68 instead of continuing from
    // F12 at 0x45.
    if (qtKey >= Qt::Key_F13 && qtKey <= Qt::Key_F24)
        return 0x68 + (qtKey - Qt::Key_F13);
    for (const auto& [key, id] : kSpecialKeys) {
        if (key == qtKey)
            return id;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint32_t> physicalUsage(std::uint32_t qtKey)
{
    // The table works with bare ids; the page is added here, so Key_A becomes 0x00070004.
    if (const auto id = usageId(qtKey))
        return hid_usage::keyboardUsage(*id);
    return std::nullopt;
}

std::optional<std::uint32_t> logicalKey(std::uint32_t usage)
{
    // The same low 16 bits mean something else on another page, so the page is checked before it
    // is stripped.
    if ((usage >> 16) != hid_usage::kKeyboardPage)
        return std::nullopt;
    const std::uint32_t id = usage & 0xFFFF;
    if (id >= 0x04 && id <= 0x1D)
        return Qt::Key_A + (id - 0x04);
    if (id >= 0x1E && id <= 0x26)
        return Qt::Key_1 + (id - 0x1E);
    if (id == 0x27)
        return Qt::Key_0;
    if (id >= 0x3A && id <= 0x45)
        return Qt::Key_F1 + (id - 0x3A);
    if (id >= 0x68 && id <= 0x73)
        return Qt::Key_F13 + (id - 0x68);
    for (const auto& [key, known] : kSpecialKeys) {
        if (known == id)
            return key;
    }
    // Usages outside the ranges and the table, such as the keypad ids from 0x53, have no logical
    // key here.
    return std::nullopt;
}

} // namespace logical_keys
