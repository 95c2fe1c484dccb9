// SPDX-License-Identifier: MIT
#include "app/services/platform/chord_label.h"

#include "app/core/records/logical_key_table.h"

#include <QKeySequence>
#include <QMetaEnum>

using namespace Qt::StringLiterals;

namespace {

// Turns a stored chord into the words shown to the user. One table filters, orders and labels the
// modifiers; the key is resolved to a Qt::Key code where possible and labelled on its own. The
// resulting caps are joined with plus signs, modifiers first.
struct ModifierLabel {
    const char16_t* name;
    const char16_t* label;
};
// In the order a chord is spelled.
constexpr ModifierLabel kModifiers[] = {
    {u"control", u"Ctrl"},       {u"alt", u"Alt"}, {u"shift", u"Shift"}, {u"meta", u"Super"},
    {u"capsLock", u"Caps Lock"},
};

// Leaves out the space and the no-break space (0x20, 0xa0), which would show as blank caps, and
// the control codes from 0x7f to 0x9f.
bool isPrintableLatin1(std::uint32_t code)
{
    return (code > 0x20 && code <= 0x7e) || (code > 0xa0 && code <= 0xff);
}

} // namespace

namespace chord_label {

QStringList effectiveModifiers(const KeyChord& chord)
{
    QStringList names;
    const QStringList stored = chord.modifiers.value_or(QStringList());
    // Walking the table instead of the stored list fixes the order and drops repeats and unknown
    // names: shift, fn, control, shift becomes control, shift.
    for (const ModifierLabel& modifier : kModifiers) {
        if (stored.contains(QStringView(modifier.name)))
            names.append(QString::fromUtf16(modifier.name));
    }
    return names;
}

QString modifierLabel(const QString& name)
{
    for (const ModifierLabel& modifier : kModifiers) {
        if (name == QStringView(modifier.name))
            return QString::fromUtf16(modifier.label);
    }
    return {};
}

QString keyLabel(std::uint32_t qtKey)
{
    // These come first because the fallbacks below would word several of them differently, such as
    // Return or PgUp. Return and Enter share a label, so a label does not identify a key.
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return u"Enter"_s;
    case Qt::Key_Escape:
        return u"Esc"_s;
    case Qt::Key_Space:
        return u"Space"_s;
    case Qt::Key_Backspace:
        return u"Backspace"_s;
    case Qt::Key_Delete:
        return u"Delete"_s;
    case Qt::Key_Insert:
        return u"Insert"_s;
    case Qt::Key_PageUp:
        return u"Page Up"_s;
    case Qt::Key_PageDown:
        return u"Page Down"_s;
    case Qt::Key_Print:
        return u"Print"_s;
    default:
        break;
    }
    // Qt::Key codes of Latin-1 text are the (upper-case) characters themselves.
    if (isPrintableLatin1(qtKey))
        return QString(QChar(char16_t(qtKey)));
    const QString portable = QKeySequence(int(qtKey)).toString(QKeySequence::PortableText);
    if (!portable.isEmpty())
        return portable;
    // Keys without a portable text fall back to their enum name, cut after the Key_ prefix.
    const char* name = QMetaEnum::fromType<Qt::Key>().valueToKey(int(qtKey));
    if (name && qstrncmp(name, "Key_", 4) == 0)
        return QString::fromLatin1(name + 4);
    return u"Key 0x"_s + QString::number(qtKey, 16).toUpper();
}

QString chordKeyLabel(const KeyChord& chord)
{
    std::optional<std::uint32_t> logical;
    if (chord.key.kind == KeyboardKey::Kind::logical)
        logical = chord.key.code;
    else
        logical = logical_keys::logicalKey(chord.key.code);
    // A physical code with no logical key shows its own number in hex: 0x7ab reads Key 0x7AB.
    return logical ? keyLabel(*logical)
                   : u"Key 0x"_s + QString::number(chord.key.code, 16).toUpper();
}

QStringList keyCaps(const KeyChord& chord)
{
    QStringList caps;
    for (const QString& name : effectiveModifiers(chord))
        caps.append(modifierLabel(name));
    caps.append(chordKeyLabel(chord));
    return caps;
}

} // namespace chord_label

QString describeChord(const KeyChord& chord)
{
    return chord_label::keyCaps(chord).join(u'+');
}
