// SPDX-License-Identifier: MIT
#include "host/wayland/wayland_virtual_keyboard.h"

#include "host/wayland/wayland_connection.h"
#include "virtual-keyboard-unstable-v1-client.h"

#include <QDebug>
#include <QElapsedTimer>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// xkb numbers keys 8 above the kernel's codes, which the protocol carries.
constexpr std::uint32_t kXkbOffset = 8;

// Types chords by creating a virtual keyboard on the seat and sending it key and modifier events.
// The first prepare or chord goes through ensureKeyboard to createKeyboard, which picks a keymap,
// derives key codes and modifier masks from it and hands it to the compositor in a memory file.
// Later chords reuse that keyboard until the connection is lost. evdevKeyFor searches m_keymap, so
// that must stay the keymap the compositor was given, or the codes would mean other keys.
std::uint32_t nowMs()
{
    // One clock for the process, started by the first call, so timestamps begin near 0 and do not
    // go back until the 32-bit cast wraps after about 49.7 days.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return std::uint32_t(clock.elapsed());
}

} // namespace

WaylandVirtualKeyboard::WaylandVirtualKeyboard(WaylandConnection& connection)
    : m_connection(connection)
{
    QObject::connect(&connection, &WaylandConnection::lost, &connection,
                     [this] { m_keyboard = nullptr; });
}

WaylandVirtualKeyboard::~WaylandVirtualKeyboard()
{
    // The destroy request needs a live connection; the keymap is local memory and is released
    // either way.
    if (m_keyboard && m_connection.isConnected())
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
}

bool WaylandVirtualKeyboard::isAvailable() const
{
    return m_connection.isConnected() && m_connection.virtualKeyboards() && m_connection.seat();
}

bool WaylandVirtualKeyboard::ensureKeyboard()
{
    if (m_keyboard)
        return true;
    if (!isAvailable())
        return false;
    if (!createKeyboard()) {
        qWarning().noquote() << "[Quellor Text] The virtual keyboard could not be set up.";
        return false;
    }
    return true;
}

bool WaylandVirtualKeyboard::createKeyboard()
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return false;
    // The seat's keymap keeps the user's layout: a virtual keyboard's keymap becomes the
    // seat's while it types. It may be another tool's partial one, though (the last keyboard
    // used sets it), so it must have Control and v; else the layout XKB's defaults (and the
    // XKB_DEFAULT_* variables) name.
    const QByteArray& seatKeymap = m_connection.seatKeymap();
    xkb_keymap* keymap = nullptr;
    if (!seatKeymap.isEmpty()) {
        keymap =
            xkb_keymap_new_from_buffer(context, seatKeymap.constData(), size_t(seatKeymap.size()),
                                       XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (m_keymap)
            xkb_keymap_unref(m_keymap);
        // Stored before it is judged, because evdevKeyFor searches m_keymap. A rejected keymap
        // stays here until the fallback replaces it below.
        m_keymap = keymap;
        if (keymap && (!evdevKeyFor(XKB_KEY_Control_L) || !evdevKeyFor(XKB_KEY_v)))
            keymap = nullptr;
    }
    if (!keymap)
        keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // The keymap keeps its own reference to the context.
    xkb_context_unref(context);
    if (!keymap) {
        qWarning().noquote() << "[Quellor Text] No keymap for the virtual keyboard.";
        return false;
    }
    // Releases a rejected or earlier keymap. When the seat's keymap was accepted both pointers are
    // the same, and releasing it would free the one in use.
    if (m_keymap && m_keymap != keymap)
        xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text)
        return false;
    m_keymapText = QByteArray(text);
    std::free(text);
    const xkb_mod_index_t control = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    const auto controlKey = evdevKeyFor(XKB_KEY_Control_L);
    if (control == XKB_MOD_INVALID || !controlKey)
        return false;
    // The protocol takes modifiers as a bit mask, one bit per index: Control at index 2 gives 4,
    // Shift at index 0 gives 1.
    m_controlMask = 1u << control;
    m_controlKey = *controlKey;
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    // A keymap without Shift is no failure here; only chords that ask for Shift are refused later.
    m_shiftKey = shift == XKB_MOD_INVALID ? std::nullopt : evdevKeyFor(XKB_KEY_Shift_L);
    m_shiftMask = m_shiftKey ? 1u << shift : 0;

    const int fd = memfd_create("quellor-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray withNul = m_keymapText + '\0';
    // The size given to the compositor counts the terminating NUL, so a short write fails as a
    // whole rather than passing on a truncated keymap.
    if (::write(fd, withNul.constData(), size_t(withNul.size())) != withNul.size()) {
        close(fd);
        return false;
    }
    m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
        m_connection.virtualKeyboards(), m_connection.seat());
    zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   std::uint32_t(withNul.size()));
    // libwayland duplicates the descriptor when it queues the request, so ours can be closed
    // before the flush.
    close(fd);
    m_connection.flush();
    return true;
}

std::optional<std::uint32_t> WaylandVirtualKeyboard::evdevKeyFor(std::uint32_t keysym) const
{
    if (!m_keymap)
        return std::nullopt;
    // The first layout, unshifted: the key the user presses for this symbol.
    const xkb_keycode_t first = xkb_keymap_min_keycode(m_keymap);
    const xkb_keycode_t last = xkb_keymap_max_keycode(m_keymap);
    for (xkb_keycode_t key = first; key <= last; ++key) {
        const xkb_keysym_t* symbols = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(m_keymap, key, 0, 0, &symbols);
        for (int i = 0; i < count; ++i) {
            // Codes below 8 would wrap around in the unsigned subtraction. On a US layout v is xkb
            // key 55, so the answer is 47.
            if (symbols[i] == keysym && key >= kXkbOffset)
                return key - kXkbOffset;
        }
    }
    return std::nullopt;
}

bool WaylandVirtualKeyboard::sendPaste(bool withShift)
{
    return sendControlChord(XKB_KEY_v, withShift);
}

bool WaylandVirtualKeyboard::sendControlChord(std::uint32_t keysym, bool withShift)
{
    if (!ensureKeyboard())
        return false;
    const auto key = evdevKeyFor(keysym);
    // Checked before the first event, so a refused chord leaves no key pressed.
    if (!key || (withShift && !m_shiftKey)) {
        qWarning().noquote() << "[Quellor Text] The keyboard layout has no key for the chord.";
        return false;
    }
    constexpr std::uint32_t pressed = WL_KEYBOARD_KEY_STATE_PRESSED;
    constexpr std::uint32_t released = WL_KEYBOARD_KEY_STATE_RELEASED;
    const std::uint32_t held = m_controlMask | (withShift ? m_shiftMask : 0);
    zwp_virtual_keyboard_v1_key(m_keyboard, nowMs(), m_controlKey, pressed);
    if (withShift)
        zwp_virtual_keyboard_v1_key(m_keyboard, nowMs(), *m_shiftKey, pressed);
    // Sent before the main key, so that the key arrives with the modifiers already in force.
    // Control with Shift gives 4 | 1 = 5.
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, held, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(m_keyboard, nowMs(), *key, pressed);
    zwp_virtual_keyboard_v1_key(m_keyboard, nowMs(), *key, released);
    if (withShift)
        zwp_virtual_keyboard_v1_key(m_keyboard, nowMs(), *m_shiftKey, released);
    zwp_virtual_keyboard_v1_key(m_keyboard, nowMs(), m_controlKey, released);
    // Clears the mask as well as releasing the keys; otherwise the seat would still count Control
    // as held.
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
    m_connection.flush();
    // True means the events were handed to the connection, not that a window acted on them.
    return true;
}
