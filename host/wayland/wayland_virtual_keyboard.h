// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

class WaylandConnection;
struct xkb_keymap;
struct zwp_virtual_keyboard_v1;

// Ctrl+V through the virtual-keyboard protocol (wlroots compositors). The keyboard carries
// a complete keymap, the seat's own when it has a keyboard, so the chord means to every
// program what the user's Ctrl+V means, and the modifier state is sent along with the keys
// (toolkits read Control from it, not from the key).
class WaylandVirtualKeyboard {
public:
    explicit WaylandVirtualKeyboard(WaylandConnection& connection);
    ~WaylandVirtualKeyboard();
    WaylandVirtualKeyboard(const WaylandVirtualKeyboard&) = delete;
    WaylandVirtualKeyboard& operator=(const WaylandVirtualKeyboard&) = delete;

    // The compositor offers the protocol.
    bool isAvailable() const;
    // Creates the keyboard now rather than at the first chord; false when it cannot.
    bool prepare() { return ensureKeyboard(); }
    // Presses and releases Control+<the key that types v>, with Shift for a terminal;
    // false when it could not.
    bool sendPaste(bool withShift = false);
    // Presses and releases Control (and Shift) plus the key that types the keysym (for
    // tests and tools too).
    bool sendControlChord(std::uint32_t keysym, bool withShift = false);

private:
    bool ensureKeyboard();
    bool createKeyboard();
    std::optional<std::uint32_t> evdevKeyFor(std::uint32_t keysym) const;

    WaylandConnection& m_connection;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    QByteArray m_keymapText;
    std::uint32_t m_controlKey = 0; // an evdev code
    std::uint32_t m_controlMask = 0;
    std::optional<std::uint32_t> m_shiftKey; // an evdev code
    std::uint32_t m_shiftMask = 0;
    xkb_keymap* m_keymap = nullptr;
};
