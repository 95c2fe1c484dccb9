// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <xcb/xcb.h>

// Translation between Qt::Key codes (the logical keys of stored chords) and X keysyms.
namespace x11 {

// The keysym a logical key stands for. Letters map to their lowercase keysym, the one a
// key carries unshifted; keys without a keysym here (media keys, for instance) give none.
std::optional<xcb_keysym_t> keysymForQtKey(std::uint32_t qtKey);
// The logical key of a keysym, the reverse of keysymForQtKey.
std::optional<std::uint32_t> qtKeyForKeysym(xcb_keysym_t keysym);

} // namespace x11
