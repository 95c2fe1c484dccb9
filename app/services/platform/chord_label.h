// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/key_chord.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Chords in the words Linux desktops use: "Ctrl+Shift+,", "Super+Alt+F5". The stored
// modifier "meta" is the Super key; "fn" never reaches a Linux program, so it is left out
// wherever a chord is shown, compared or grabbed.
namespace chord_label {

// The modifier names of the chord that count here (no "fn"), each once, in spelling order:
// control, alt, shift, meta, capsLock.
QStringList effectiveModifiers(const KeyChord& chord);
// "Ctrl", "Alt", "Shift", "Super", "Caps Lock"; empty for a name that is not a modifier.
QString modifierLabel(const QString& name);
// What the key cap says for a Qt::Key code: ",", "K", "F5", "Space", "Enter".
QString keyLabel(std::uint32_t qtKey);
// The key of the chord as a cap; a physical key reads as it does on a US layout.
QString chordKeyLabel(const KeyChord& chord);
// One cap per modifier, then the key.
QStringList keyCaps(const KeyChord& chord);

} // namespace chord_label

// "Ctrl+Shift+,": the chord in log lines, messages and labels.
QString describeChord(const KeyChord& chord);
