// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/global_hotkey_facility.h"

#include <QList>
#include <QString>

// What the desktop made of our hotkeys where it answers for them after the registration
// (the shortcut portal), in words for the permission card and Settings › Hotkeys. The
// desktop's own form of a chord ("Ctrl+<") is shown where it differs from ours.
namespace hotkey_answers {

// "The desktop bound 1 of 2 global shortcuts: Ctrl+Shift+, as Ctrl+<; refused: Ctrl+Alt+U."
// Empty without answers.
QString summary(const QList<HotkeyOutcome>& answers);
// True when the desktop refused any of them.
bool anyRefused(const QList<HotkeyOutcome>& answers);
// One hotkey: "Bound by the desktop's shortcut portal as Ctrl+<" or "The desktop did not bind
// it: …"; empty when the desktop said nothing of this chord.
QString forHotkey(const QList<HotkeyOutcome>& answers, const QString& purposeId,
                  const KeyChord& chord);

} // namespace hotkey_answers
