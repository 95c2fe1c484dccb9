// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/key_chord.h"

#include <QStringList>

// The keys of a chord as the user presses them, one label per key cap: the modifiers in the
// order Linux desktops write them (Ctrl, Alt, Shift, Super), then the key as it is printed
// on it ("Ctrl", "Shift", ","). Caps Lock is shown when a chord holds it; fn, which Linux
// does not see, is left out.
QStringList keyCapLabels(const KeyChord& chord);
