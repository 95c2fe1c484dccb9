// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/key_chord.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

struct xkb_keymap;

namespace xdg_shortcuts {

// How a desktop's shortcut service matches a chord holding Shift and a key that Shift turns
// into another symbol (Shift+comma typing "<" on a US layout).
enum class ShiftedKeys {
    // The key as pressed, Shift kept: CTRL+SHIFT+comma (GNOME).
    asPressed,
    // The symbol Shift types, Shift dropped: CTRL+less (KDE's kglobalaccel; letters keep
    // Shift there, as "Ctrl+Shift+A").
    asTyped,
};

// The keyboard layout in use, to tell which symbol each key types with and without Shift.
class KeyboardLayout {
public:
    // From the compositor's keymap (XKB's text form); empty or unreadable text gives the
    // layout XKB's defaults (and the XKB_DEFAULT_* variables) name.
    explicit KeyboardLayout(const QByteArray& keymapText = {});
    // A named XKB layout ("us", "de").
    static KeyboardLayout named(const QString& layout);
    ~KeyboardLayout();
    KeyboardLayout(KeyboardLayout&&) noexcept;
    KeyboardLayout& operator=(KeyboardLayout&&) noexcept;

    bool isValid() const { return m_keymap != nullptr; }
    // The keysym the key (an evdev code) types, with or without Shift.
    std::optional<std::uint32_t> keysym(std::uint32_t evdevCode, bool shifted) const;
    // The key (evdev code) that types the keysym without Shift, in the first group.
    std::optional<std::uint32_t> keyFor(std::uint32_t keysym) const;

private:
    explicit KeyboardLayout(xkb_keymap* keymap);

    struct KeymapDeleter {
        void operator()(xkb_keymap* keymap) const;
    };
    std::unique_ptr<xkb_keymap, KeymapDeleter> m_keymapOwner;
    xkb_keymap* m_keymap = nullptr;
};

// The chord as the shortcuts specification writes a trigger ("CTRL+SHIFT+comma": modifier
// names, then the key's XKB keysym name), in the form the desktop matches; empty when the key
// has no keysym. A physical key is named by what it types in the layout; without a layout,
// keys are read as on a US keyboard.
QString triggerFor(const KeyChord& chord, ShiftedKeys shiftedKeys = ShiftedKeys::asPressed,
                   const KeyboardLayout* layout = nullptr);

// The desktop's way with shifted keys, from the desktop the session names
// (XDG_CURRENT_DESKTOP).
ShiftedKeys shiftedKeysFor(const QString& currentDesktop);

} // namespace xdg_shortcuts
