// SPDX-License-Identifier: MIT
#include "app/ui/models/hotkey_recorder.h"

#include "app/core/records/hid_usage_table.h"
#include "app/core/records/logical_key_table.h"
#include "app/services/platform/chord_label.h"

using namespace Qt::StringLiterals;

namespace {

// The stored modifier a key stands for; empty for keys that modify but never count in a
// chord on Linux (Caps Lock is a lock, AltGr picks characters).
QString modifierOfKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
        return u"shift"_s;
    case Qt::Key_Control:
        return u"control"_s;
    case Qt::Key_Alt:
        return u"alt"_s;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return u"meta"_s;
    default:
        return {};
    }
}

// In the order chords are spelled.
QStringList modifiersOf(Qt::KeyboardModifiers modifiers)
{
    QStringList names;
    if (modifiers & Qt::ControlModifier)
        names.append(u"control"_s);
    if (modifiers & Qt::AltModifier)
        names.append(u"alt"_s);
    if (modifiers & Qt::ShiftModifier)
        names.append(u"shift"_s);
    if (modifiers & Qt::MetaModifier)
        names.append(u"meta"_s);
    return names;
}

// Picks from the fixed list instead of sorting the input, so duplicates and names outside these
// four drop out.
QStringList inSpellingOrder(const QStringList& names)
{
    QStringList ordered;
    for (const QString& name : {u"control"_s, u"alt"_s, u"shift"_s, u"meta"_s}) {
        if (names.contains(name))
            ordered.append(name);
    }
    return ordered;
}

KeyboardKey chordKey(const HotkeyRecorder::KeyPress& event)
{
    // The physical key, so the chord stays on the same key whatever layout is active.
    if (event.evdevCode != 0) {
        // A code without a HID usage falls through to the Qt key below.
        if (const auto usage = hid_usage::fromEvdev(event.evdevCode))
            return KeyboardKey::physical(*usage);
    }
    // Shift+Tab arrives as Backtab; the key is still Tab.
    const auto qtKey = std::uint32_t(event.qtKey == Qt::Key_Backtab ? Qt::Key_Tab : event.qtKey);
    // Even without an evdev code a physical key is preferred; the logical form is the last resort.
    if (const auto usage = logical_keys::physicalUsage(qtKey))
        return KeyboardKey::physical(*usage);
    return KeyboardKey::logical(qtKey);
}

} // namespace

bool chordHasModifier(const KeyChord& chord)
{
    return !chord_label::effectiveModifiers(chord).isEmpty();
}

// m_scope reads m_recorded, since `initial` has been moved from by then; m_recorded must therefore
// stay declared before m_scope.
HotkeyRecorder::HotkeyRecorder(std::optional<KeyChord> initial)
    : m_recorded(std::move(initial))
    , m_scope(m_recorded ? m_recorded->scope : u"system"_s)
{
}

// Wider than modifierOfKey: AltGr, Hyper and Caps Lock have no stored name but must still count
// here, or keyPress would record them as the main key of a chord.
bool HotkeyRecorder::isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

// Takes the event's modifier bits, then corrects the key's own one: added on press, removed on
// release. If Shift is released while the bits still say Ctrl+Shift, the result is just "control".
// For a key that is no stored modifier the bits alone decide.
QStringList HotkeyRecorder::heldAfter(int qtKey, Qt::KeyboardModifiers modifiers,
                                      bool pressed) const
{
    QStringList held = modifiersOf(modifiers);
    const QString own = modifierOfKey(qtKey);
    if (!own.isEmpty()) {
        if (pressed && !held.contains(own))
            held.append(own);
        else if (!pressed)
            held.removeAll(own);
    }
    return inSpellingOrder(held);
}

HotkeyRecorder::Outcome HotkeyRecorder::keyPress(const KeyPress& event)
{
    // Tested first, so a key held down records once and a repeating Tab or Escape is swallowed.
    if (event.autoRepeat)
        return Outcome::consumed;
    if (isModifierKey(event.qtKey)) {
        m_held = heldAfter(event.qtKey, event.modifiers, true);
        return Outcome::consumed;
    }
    const QStringList held = heldAfter(event.qtKey, event.modifiers, true);
    // Only bare Escape gives up; with a modifier held it is recorded like other keys.
    if (held.isEmpty() && event.qtKey == Qt::Key_Escape) {
        m_held.clear();
        return Outcome::giveUpFocus;
    }
    if (held.isEmpty() && event.qtKey == Qt::Key_Tab)
        return Outcome::passOn;
    // A key without modifiers is recorded too; chordHasModifier lets a caller tell such a chord
    // apart.
    KeyChord chord = KeyChord::create(chordKey(event), held);
    chord.scope = m_scope;
    m_recorded = chord;
    m_held.clear();
    return Outcome::recorded;
}

void HotkeyRecorder::keyRelease(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // A recorded chord leaves m_held empty, and the key-ups that follow must not refill it.
    // Otherwise, after Ctrl+Shift+U, releasing Shift first would leave "control" held and
    // display() would show a pending chord over the recorded one.
    if (isModifierKey(qtKey) && !m_held.isEmpty())
        m_held = heldAfter(qtKey, modifiers, false);
}

void HotkeyRecorder::focusLost()
{
    // Key-ups after this may go to another control, so held modifiers would otherwise stay on
    // display.
    m_held.clear();
}

HotkeyRecorder::Display HotkeyRecorder::display(bool focused) const
{
    Display display;
    // Held modifiers take precedence over a chord already recorded, so a new attempt is visible
    // while the old chord is still kept.
    if (!m_held.isEmpty()) {
        display.kind = Display::Kind::pending;
        for (const QString& name : m_held) {
            const QString label = chord_label::modifierLabel(name);
            display.caps.append(label.isEmpty() ? u"Unknown"_s : label);
        }
        display.caps.append(u"…"_s);
        return display;
    }
    if (!m_recorded) {
        display.text = focused ? u"Press your key combination…"_s : u"Click to record"_s;
        return display;
    }
    display.kind = Display::Kind::caps;
    display.caps = chord_label::keyCaps(*m_recorded);
    return display;
}
