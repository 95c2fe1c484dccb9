// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/key_chord.h"

#include <QStringList>

#include <cstdint>
#include <optional>

// What the hotkey recorder field does with key events while it has the focus: turns a
// real key press into a chord and tells what to show. Held modifiers come from the
// event's modifier state plus the modifier key itself (Qt reports a modifier key's own bit
// differently on press and release across platforms).
class HotkeyRecorder {
public:
    // What to do with the event.
    enum class Outcome {
        passOn,      // not consumed: Tab moves the focus on
        consumed,    // swallowed, nothing recorded
        recorded,    // a chord was recorded (recorded() holds it)
        giveUpFocus, // Escape alone: recording stops, nothing recorded
    };

    struct KeyPress {
        int qtKey = 0;
        // The Linux evdev code of the physical key when the platform reports one (X11 and
        // Wayland keycodes are evdev codes plus 8); 0 when unknown.
        std::uint32_t evdevCode = 0;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat = false;
    };

    // What the field shows.
    struct Display {
        enum class Kind { caps, pending, placeholder };
        Kind kind = Kind::placeholder;
        QStringList caps; // caps and pending: the key caps (pending ends with "…")
        QString text;     // placeholder
    };

    // Chords take the scope of `initial`, "system" when there is none.
    explicit HotkeyRecorder(std::optional<KeyChord> initial = std::nullopt);

    Outcome keyPress(const KeyPress& event);
    // A key-up; never consumed.
    void keyRelease(int qtKey, Qt::KeyboardModifiers modifiers);
    void focusLost();

    const std::optional<KeyChord>& recorded() const { return m_recorded; }
    const QStringList& heldModifiers() const { return m_held; }
    Display display(bool focused) const;

    // True for the keys that only modify others (Shift, Ctrl, Alt, Super, AltGr, Caps Lock).
    static bool isModifierKey(int qtKey);

private:
    QStringList heldAfter(int qtKey, Qt::KeyboardModifiers modifiers, bool pressed) const;

    std::optional<KeyChord> m_recorded;
    QString m_scope;
    QStringList m_held;
};

// Whether the chord has at least one modifier that counts on Linux.
bool chordHasModifier(const KeyChord& chord);
