// SPDX-License-Identifier: MIT
#pragma once

#include "host/x11/x11_support.h"

#include <QList>

#include <optional>
#include <xcb/xcb.h>

// A snapshot of the server's core keyboard and modifier mappings. Taken fresh whenever it
// is needed: layouts change at run time (layout switchers, xmodmap, setxkbmap).
class X11Keymap {
public:
    // Two round trips; an empty keymap (every lookup fails) when the server does not answer.
    static X11Keymap fetch(xcb_connection_t* c);

    // XCB_NO_SYMBOL when the keycode has nothing in that column.
    xcb_keysym_t keysym(xcb_keycode_t keycode, int column) const;
    // The key that produces the keysym. A key that has it unshifted in the first group is
    // preferred: pressing that key alone is what the user's layout means by the keysym.
    std::optional<xcb_keycode_t> keycodeOf(xcb_keysym_t keysym) const;
    // A keycode with no symbols at all, free to be mapped for a moment.
    std::optional<xcb_keycode_t> spareKeycode() const;
    // The modifier bit (ShiftMask .. Mod5Mask) a key with this keysym is mapped to, or 0.
    std::uint16_t modifierMaskOf(xcb_keysym_t keysym) const;
    // Every keycode that acts as a modifier. The lock keys (Caps, Num, Scroll, Shift lock)
    // are left out on request: they stay "down" in no sense the user would recognise.
    QList<xcb_keycode_t> modifierKeycodes(bool includeLocks) const;

    int keysymsPerKeycode() const { return m_keysymsPerKeycode; }
    xcb_keycode_t minKeycode() const { return m_minKeycode; }
    xcb_keycode_t maxKeycode() const { return m_maxKeycode; }

private:
    bool isLockKey(xcb_keycode_t keycode) const;

    xcb_keycode_t m_minKeycode = 0;
    xcb_keycode_t m_maxKeycode = 0;
    int m_keysymsPerKeycode = 0;
    QList<xcb_keysym_t> m_keysyms;
    // Eight rows (Shift, Lock, Control, Mod1..Mod5) of m_keycodesPerModifier each.
    int m_keycodesPerModifier = 0;
    QList<xcb_keycode_t> m_modifierKeycodes;
};
