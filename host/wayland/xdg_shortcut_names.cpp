// SPDX-License-Identifier: MIT
#include "host/wayland/xdg_shortcut_names.h"

#include "app/core/records/hid_usage_table.h"
#include "app/core/records/logical_key_table.h"
#include "host/x11/x11_keysyms.h"

#include <QStringList>

#include <xkbcommon/xkbcommon.h>

using namespace Qt::StringLiterals;

namespace xdg_shortcuts {

namespace {

// xkb numbers keys 8 above the kernel's codes.
constexpr std::uint32_t kXkbOffset = 8;

// Writes key chords as shortcut trigger strings, using an xkb keymap to learn what keys type.
// KeyboardLayout owns a compiled keymap and answers both ways, from key to symbol and from symbol
// to key. triggerFor first finds the chord's unshifted keysym, then may swap it for the shifted
// symbol, and last joins modifier labels and keysym name. shiftedKeysFor picks which of the two
// shifted forms a desktop gets.
xkb_keymap* compile(const QByteArray& keymapText, const char* layout)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    xkb_keymap* keymap = nullptr;
    if (!keymapText.isEmpty()) {
        keymap =
            xkb_keymap_new_from_buffer(context, keymapText.constData(), size_t(keymapText.size()),
                                       XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    if (!keymap) {
        xkb_rule_names names{};
        names.layout = layout;
        // Without a layout name the argument is null and everything comes from the defaults; with
        // one, xkb still fills in the unset rules and model.
        keymap = xkb_keymap_new_from_names(context, layout ? &names : nullptr,
                                           XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    xkb_context_unref(context);
    return keymap;
}

// A letter is a keysym whose upper and lower case differ: a and A pass, while 1 and comma do not.
bool isLetter(std::uint32_t keysym)
{
    const std::uint32_t lower = xkb_keysym_to_lower(keysym);
    return lower != xkb_keysym_to_upper(keysym);
}

} // namespace

void KeyboardLayout::KeymapDeleter::operator()(xkb_keymap* keymap) const
{
    xkb_keymap_unref(keymap);
}

KeyboardLayout::KeyboardLayout(const QByteArray& keymapText)
    : KeyboardLayout(compile(keymapText, nullptr))
{
}

// Takes over the caller's reference. Null is allowed: isValid is then false and both lookups
// answer nothing.
KeyboardLayout::KeyboardLayout(xkb_keymap* keymap)
    : m_keymapOwner(keymap)
    , m_keymap(keymap)
{
}

KeyboardLayout KeyboardLayout::named(const QString& layout)
{
    // The temporary UTF-8 bytes live until the end of this full expression, long enough for
    // compile to read them.
    return KeyboardLayout(compile({}, layout.toUtf8().constData()));
}

KeyboardLayout::~KeyboardLayout() = default;
KeyboardLayout::KeyboardLayout(KeyboardLayout&&) noexcept = default;
KeyboardLayout& KeyboardLayout::operator=(KeyboardLayout&&) noexcept = default;

std::optional<std::uint32_t> KeyboardLayout::keysym(std::uint32_t evdevCode, bool shifted) const
{
    if (!m_keymap)
        return std::nullopt;
    // A fresh state has no modifier held or locked, so the user's current Caps Lock does not
    // affect the answer.
    xkb_state* state = xkb_state_new(m_keymap);
    if (!state)
        return std::nullopt;
    if (shifted) {
        const xkb_mod_index_t shift = xkb_keymap_mod_get_index(m_keymap, XKB_MOD_NAME_SHIFT);
        if (shift != XKB_MOD_INVALID)
            xkb_state_update_mask(state, 1u << shift, 0, 0, 0, 0, 0);
    }
    // On a US layout evdev 51 becomes xkb key 59 and gives comma, or less with Shift. A key that
    // yields no symbol or several gives NoSymbol, answered as nothing.
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(state, evdevCode + kXkbOffset);
    xkb_state_unref(state);
    if (symbol == XKB_KEY_NoSymbol)
        return std::nullopt;
    return symbol;
}

std::optional<std::uint32_t> KeyboardLayout::keyFor(std::uint32_t keysym) const
{
    if (!m_keymap)
        return std::nullopt;
    const xkb_keycode_t last = xkb_keymap_max_keycode(m_keymap);
    // Starts at 8 or above so that the subtraction below cannot wrap around.
    for (xkb_keycode_t key = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(m_keymap), kXkbOffset);
         key <= last; ++key) {
        const xkb_keysym_t* symbols = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(m_keymap, key, 0, 0, &symbols);
        for (int i = 0; i < count; ++i) {
            if (symbols[i] == keysym)
                return key - kXkbOffset;
        }
    }
    return std::nullopt;
}

QString triggerFor(const KeyChord& chord, ShiftedKeys shiftedKeys, const KeyboardLayout* layout)
{
    // An invalid layout counts as none, which selects the US fallback further down.
    if (layout && !layout->isValid())
        layout = nullptr;
    std::optional<std::uint32_t> keysym;
    std::optional<std::uint32_t> evdev;
    if (chord.key.kind == KeyboardKey::Kind::physical) {
        evdev = hid_usage::toEvdev(chord.key.code);
        if (layout && evdev)
            keysym = layout->keysym(*evdev, false);
    }
    // Reached for logical keys, and for physical ones that the layout could not name.
    if (!keysym) {
        std::optional<std::uint32_t> logical;
        if (chord.key.kind == KeyboardKey::Kind::logical)
            logical = chord.key.code;
        else
            logical = logical_keys::logicalKey(chord.key.code);
        if (logical)
            keysym = x11::keysymForQtKey(*logical);
    }
    if (!keysym)
        return {};

    bool shift = chord.modifiers && chord.modifiers->contains(u"shift"_s);
    if (shift && shiftedKeys == ShiftedKeys::asTyped && !isLetter(*keysym)) {
        // The desktop sees the symbol Shift types and takes Shift as used up by it.
        if (!evdev && layout)
            evdev = layout->keyFor(*keysym);
        else if (!evdev && chord.key.kind == KeyboardKey::Kind::logical) {
            if (const auto usage = logical_keys::physicalUsage(chord.key.code))
                evdev = hid_usage::toEvdev(*usage);
        }
        // Without the layout in use, the keys are read as on a US keyboard.
        std::optional<KeyboardLayout> us;
        if (!layout)
            us = KeyboardLayout::named(u"us"_s);
        // The optional is declared outside the branch so that this reference stays valid.
        const KeyboardLayout& keys = layout ? *layout : *us;
        if (evdev) {
            // Shift is dropped only when it changes the symbol. Ctrl+Shift+1 on a US layout
            // becomes CTRL+exclam, while a key that types the same with Shift keeps it.
            if (const auto typed = keys.keysym(*evdev, true); typed && *typed != *keysym) {
                keysym = typed;
                shift = false;
            }
        }
    }

    char name[64];
    if (xkb_keysym_get_name(*keysym, name, sizeof name) <= 0)
        return {};
    // The fixed order gives the same text for the same modifiers, however the chord holds them.
    static const QList<std::pair<QString, QString>> kOrder{{u"control"_s, u"CTRL"_s},
                                                           {u"alt"_s, u"ALT"_s},
                                                           {u"shift"_s, u"SHIFT"_s},
                                                           {u"meta"_s, u"LOGO"_s}};
    QStringList parts;
    if (chord.modifiers) {
        for (const auto& [modifier, label] : kOrder) {
            // Shift also needs the local flag, which is cleared once the shifted symbol stands for
            // it.
            if (chord.modifiers->contains(modifier) && (modifier != u"shift" || shift))
                parts.append(label);
        }
    }
    parts.append(QString::fromLatin1(name));
    return parts.join(u'+');
}

ShiftedKeys shiftedKeysFor(const QString& currentDesktop)
{
    const QStringList desktops = currentDesktop.split(u':', Qt::SkipEmptyParts);
    // Whole entries are compared, ignoring case: "ubuntu:GNOME" gives asPressed, and so does an
    // empty string.
    return desktops.contains(u"KDE"_s, Qt::CaseInsensitive) ? ShiftedKeys::asTyped
                                                            : ShiftedKeys::asPressed;
}

} // namespace xdg_shortcuts
