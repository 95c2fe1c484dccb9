// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/format_error.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// A key of the keyboard: a logical key (a Qt::Key code) or a physical key (a USB HID
// usage, see hid_usage_table.h).
struct KeyboardKey {
    enum class Kind { logical, physical };

    Kind kind = Kind::logical;
    std::uint32_t code = 0;

    static KeyboardKey logical(std::uint32_t qtKey) { return {Kind::logical, qtKey}; }
    static KeyboardKey physical(std::uint32_t usage) { return {Kind::physical, usage}; }

    bool isKnown() const;
    friend bool operator==(const KeyboardKey&, const KeyboardKey&) = default;
};

// A hotkey chord: the global hotkey and each transform hotkey. Stored as a JSON object
// {"identifier", "key": {"keyId" | "usageCode"}, "modifiers", "scope"}.
struct KeyChord {
    QString identifier;
    KeyboardKey key;
    // Names among "alt", "capsLock", "control", "fn", "meta", "shift"; absent is null.
    std::optional<QStringList> modifiers;
    QString scope = QStringLiteral("system"); // "system" or "inapp"

    // A chord with a fresh random identifier.
    static KeyChord create(KeyboardKey key, std::optional<QStringList> modifiers);

    QJsonObject toJson() const;
    static std::optional<KeyChord> fromJson(const QJsonObject& json, FormatError* error = nullptr);

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// The modifier names a chord may hold, in their stored spelling.
const QStringList& keyModifierNames();
