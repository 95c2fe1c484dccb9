// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/key_chord.h"
#include "app/core/records/transform_hotkey.h"
#include "app/core/transforms/transform_definition.h"

#include <QList>
#include <QString>

#include <optional>

// The rules the hotkey dialogs apply before a chord may be saved.
namespace hotkey_rules {

inline constexpr char16_t kInstruction[] =
    u"Hold the modifiers (Ctrl, Shift, Alt, Super), then press the key. At least one modifier "
    u"is required.";
inline constexpr char16_t kModifierRequired[] =
    u"Add a modifier key to make this a safe global shortcut.";
inline constexpr char16_t kUsedAsGlobal[] =
    u"This combination is already used as the global hotkey.";

// The transform's name, or none when the catalogue no longer has it.
std::optional<QString> transformName(const QList<TransformDefinition>& transforms,
                                     const QString& id);

// Why `recorded` cannot be the hotkey of transform `selectedId`: it is the global chord in
// use, or another transform's chord. None when it may be used (or nothing is recorded).
std::optional<QString> transformConflict(const std::optional<KeyChord>& recorded,
                                         const QString& selectedId, const KeyChord& globalInUse,
                                         const QList<TransformHotkey>& hotkeys,
                                         const QList<TransformDefinition>& transforms);

// Why `recorded` cannot be the global hotkey: it is a transform's chord (both would be
// grabbed and one would never fire). None when it may be used.
std::optional<QString> globalConflict(const KeyChord& recorded,
                                      const QList<TransformHotkey>& hotkeys,
                                      const QList<TransformDefinition>& transforms);

// The transforms the picker offers, in catalogue order: those without a hotkey, and the
// selected one always.
QList<TransformDefinition> pickableTransforms(const QList<TransformDefinition>& transforms,
                                              const QList<TransformHotkey>& hotkeys,
                                              const QString& selectedId);

} // namespace hotkey_rules
