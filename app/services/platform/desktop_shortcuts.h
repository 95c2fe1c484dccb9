// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/key_chord.h"
#include "app/core/records/transform_hotkey.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One of our hotkeys as a shortcut of the desktop's own: the desktop runs the program with
// these arguments when the chord is pressed.
struct DesktopShortcut {
    QString id;            // "palette", "transform-case.upper": stable between binds
    QString name;          // what the desktop's shortcut list shows
    QStringList arguments; // {"trigger"} or {"trigger", "--transform", ID}
    KeyChord chord;

    friend bool operator==(const DesktopShortcut&, const DesktopShortcut&) = default;
};

// The palette's hotkey (none: the default) and the transform hotkeys as desktop shortcuts.
QList<DesktopShortcut> desktopShortcutsFor(const std::optional<KeyChord>& hotkey,
                                           const QList<TransformHotkey>& transformHotkeys);

// A desktop's own keyboard shortcuts, where it binds commands to keys for the user and no
// portal binds them for programs. Only our own entries are ever added or removed.
class DesktopShortcuts {
public:
    virtual ~DesktopShortcuts() = default;

    // Where the shortcuts live, in words after "bound ...": "in GNOME's keyboard shortcuts".
    virtual QString place() const = 0;
    // The chord as the desktop writes it: "<Control><Shift>comma"; empty when it has none.
    virtual QString chordText(const KeyChord& chord) const = 0;
    // Replaces our entries with these (the user's own stay); the reason when it failed.
    virtual std::optional<QString> bind(const QList<DesktopShortcut>& shortcuts) = 0;
    // Removes our entries; the reason when it failed.
    virtual std::optional<QString> unbind() = 0;
    // Our entries as the desktop holds them now: id and the desktop's chord text.
    virtual QList<std::pair<QString, QString>> bound() const = 0;
    // False where the desktop reads its shortcuts only from a file the user edits (sway):
    // bind() then fails, and configLines() says what to add.
    virtual bool canBind() const { return true; }
    virtual QStringList configLines(const QList<DesktopShortcut>& shortcuts) const
    {
        Q_UNUSED(shortcuts);
        return {};
    }
};
