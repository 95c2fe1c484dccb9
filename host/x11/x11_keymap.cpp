// SPDX-License-Identifier: MIT
#include "host/x11/x11_keymap.h"

#include <X11/keysym.h>

// Copies the server's core keyboard and modifier tables into a value object, then answers lookups
// from that copy without further requests. The keyboard table is a flat list with one run of
// keysyms per keycode, and keysym() is the bounds-checked way into it for the other lookups. The
// modifier table holds eight rows of keycodes, and a row's index is its modifier bit. Each table
// is filled only if its reply arrives; otherwise its per-row count stays 0 and loops over it do
// nothing.
X11Keymap X11Keymap::fetch(xcb_connection_t* c)
{
    X11Keymap keymap;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = int(setup->max_keycode) - int(first) + 1;

    // Both requests are sent before either reply is awaited, so the two waits overlap.
    const auto keyboardCookie = xcb_get_keyboard_mapping(c, first, std::uint8_t(count));
    const auto modifierCookie = xcb_get_modifier_mapping(c);
    const x11::Reply<xcb_get_keyboard_mapping_reply_t> keyboard(
        xcb_get_keyboard_mapping_reply(c, keyboardCookie, nullptr));
    const x11::Reply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(c, modifierCookie, nullptr));
    if (keyboard) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
        const int length = xcb_get_keyboard_mapping_keysyms_length(keyboard.get());
        keymap.m_keysyms = QList<xcb_keysym_t>(syms, syms + length);
        keymap.m_keysymsPerKeycode = keyboard->keysyms_per_keycode;
        keymap.m_minKeycode = first;
        keymap.m_maxKeycode = setup->max_keycode;
    }
    if (modifiers) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int length = xcb_get_modifier_mapping_keycodes_length(modifiers.get());
        keymap.m_modifierKeycodes = QList<xcb_keycode_t>(codes, codes + length);
        keymap.m_keycodesPerModifier = modifiers->keycodes_per_modifier;
    }
    return keymap;
}

xcb_keysym_t X11Keymap::keysym(xcb_keycode_t keycode, int column) const
{
    if (keycode < m_minKeycode || keycode > m_maxKeycode || column < 0 ||
        column >= m_keysymsPerKeycode)
        return XCB_NO_SYMBOL;
    // With a minimum keycode of 8 and 7 keysyms per keycode, keycode 38 in column 1 gives 30 * 7 +
    // 1 = 211.
    const qsizetype index = qsizetype(keycode - m_minKeycode) * m_keysymsPerKeycode + column;
    return index < m_keysyms.size() ? m_keysyms[index] : XCB_NO_SYMBOL;
}

std::optional<xcb_keycode_t> X11Keymap::keycodeOf(xcb_keysym_t sym) const
{
    if (sym == XCB_NO_SYMBOL || m_keysymsPerKeycode == 0)
        return std::nullopt;
    // Columns form the outer loop so that an unshifted match on a high keycode beats a shifted
    // match on a low one.
    for (int column = 0; column < m_keysymsPerKeycode; ++column) {
        // The counter is an int because an 8-bit one would wrap at a maximum of 255 and never end
        // the loop.
        for (int code = m_minKeycode; code <= m_maxKeycode; ++code) {
            if (keysym(xcb_keycode_t(code), column) == sym)
                return xcb_keycode_t(code);
        }
    }
    return std::nullopt;
}

std::optional<xcb_keycode_t> X11Keymap::spareKeycode() const
{
    // From the top: the low keycodes are the real keys of the usual keyboards.
    for (int code = m_maxKeycode; code >= m_minKeycode && m_keysymsPerKeycode > 0; --code) {
        bool empty = true;
        for (int column = 0; column < m_keysymsPerKeycode && empty; ++column)
            empty = keysym(xcb_keycode_t(code), column) == XCB_NO_SYMBOL;
        // A keycode without symbols can still sit in a modifier row, and a symbol mapped to it
        // would then act as a modifier.
        if (empty && !m_modifierKeycodes.contains(xcb_keycode_t(code)))
            return xcb_keycode_t(code);
    }
    return std::nullopt;
}

std::uint16_t X11Keymap::modifierMaskOf(xcb_keysym_t sym) const
{
    for (int row = 0; row < 8; ++row) {
        for (int i = 0; i < m_keycodesPerModifier; ++i) {
            const xcb_keycode_t code = m_modifierKeycodes.value(row * m_keycodesPerModifier + i);
            // Zero marks an unused slot in the row.
            if (code == 0)
                continue;
            for (int column = 0; column < m_keysymsPerKeycode; ++column) {
                // The first matching row wins: a key in row 2 gives 1 << 2 = 4, the Control bit.
                if (keysym(code, column) == sym)
                    return std::uint16_t(1u << row);
            }
        }
    }
    return 0;
}

bool X11Keymap::isLockKey(xcb_keycode_t keycode) const
{
    switch (keysym(keycode, 0)) {
    case XK_Caps_Lock:
    case XK_Shift_Lock:
    case XK_Num_Lock:
    case XK_Scroll_Lock:
        return true;
    default:
        return false;
    }
}

QList<xcb_keycode_t> X11Keymap::modifierKeycodes(bool includeLocks) const
{
    constexpr int kLockRow = 1;
    QList<xcb_keycode_t> codes;
    for (int row = 0; row < 8; ++row) {
        if (row == kLockRow && !includeLocks)
            continue;
        for (int i = 0; i < m_keycodesPerModifier; ++i) {
            const xcb_keycode_t code = m_modifierKeycodes.value(row * m_keycodesPerModifier + i);
            // Skipping the Lock row is not enough, since Num Lock usually sits in a Mod row. A
            // keycode listed in several rows is returned once.
            if (code != 0 && (includeLocks || !isLockKey(code)) && !codes.contains(code))
                codes.append(code);
        }
    }
    return codes;
}
