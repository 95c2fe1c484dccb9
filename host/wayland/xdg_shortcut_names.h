// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/key_chord.h"

#include <QString>

namespace xdg_shortcuts {

// The chord as the shortcuts specification writes a trigger ("CTRL+SHIFT+comma": modifier
// names, then the key's XKB keysym name); empty when the key has no keysym.
QString triggerFor(const KeyChord& chord);

} // namespace xdg_shortcuts
