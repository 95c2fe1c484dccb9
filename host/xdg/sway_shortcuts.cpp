// SPDX-License-Identifier: MIT
#include "host/xdg/sway_shortcuts.h"

#include "app/core/records/logical_key_table.h"
#include "host/x11/x11_keysyms.h"
#include "host/xdg/gnome_shortcuts.h"

#include <xkbcommon/xkbcommon.h>

using namespace Qt::StringLiterals;

// Turns key chords into sway's notation and builds ready-made bindsym lines; bind and unbind
// change nothing and only answer with the reason. configLines drives the work: it asks chordText
// for each chord and borrows GnomeShortcuts for the quoted command. An empty chord text means the
// key could not be named, and that shortcut gets no line.
SwayShortcuts::SwayShortcuts(QString program)
    : m_program(std::move(program))
{
}

QString SwayShortcuts::place() const
{
    return u"by your sway config"_s;
}

QString SwayShortcuts::chordText(const KeyChord& chord) const
{
    // Keysyms are looked up by logical code, so a key of another kind is mapped to a logical one
    // first; if that mapping fails there is no keysym either.
    std::optional<std::uint32_t> logical;
    if (chord.key.kind == KeyboardKey::Kind::logical)
        logical = chord.key.code;
    else
        logical = logical_keys::logicalKey(chord.key.code);
    const auto keysym = logical ? x11::keysymForQtKey(*logical) : std::nullopt;
    char name[64];
    if (!keysym || xkb_keysym_get_name(*keysym, name, sizeof name) <= 0)
        return {};
    // This list, not the chord, decides the order: a comma with shift and control comes out as
    // Ctrl+Shift+comma. Modifiers outside it are dropped silently.
    static const QList<std::pair<QString, QString>> kOrder{{u"control"_s, u"Ctrl"_s},
                                                           {u"alt"_s, u"Mod1"_s},
                                                           {u"shift"_s, u"Shift"_s},
                                                           {u"meta"_s, u"Mod4"_s}};
    QStringList parts;
    if (chord.modifiers) {
        for (const auto& [modifier, label] : kOrder) {
            if (chord.modifiers->contains(modifier))
                parts.append(label);
        }
    }
    parts.append(QString::fromLatin1(name));
    return parts.join(u'+');
}

std::optional<QString> SwayShortcuts::bind(const QList<DesktopShortcut>&)
{
    return u"sway binds keys only in its config"_s;
}

std::optional<QString> SwayShortcuts::unbind()
{
    return u"sway binds keys only in its config"_s;
}

QStringList SwayShortcuts::configLines(const QList<DesktopShortcut>& shortcuts) const
{
    // The same quoting as GNOME's commands: sway runs exec lines through a shell.
    const GnomeShortcuts quoting(m_program);
    QStringList lines;
    for (const DesktopShortcut& shortcut : shortcuts) {
        const QString chord = chordText(shortcut.chord);
        if (!chord.isEmpty())
            lines.append(u"bindsym "_s + chord + u" exec "_s +
                         quoting.commandFor(shortcut.arguments));
    }
    return lines;
}
