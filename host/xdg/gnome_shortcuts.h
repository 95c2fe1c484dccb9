// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/desktop_shortcuts.h"

#include <QString>

// GNOME's custom keyboard shortcuts (run by gsd-media-keys), written through GSettings:
// our entries sit under our own path prefix in the custom-keybindings list, beside the
// user's, which are never touched.
class GnomeShortcuts final : public DesktopShortcuts {
public:
    // `program`: the executable the shortcuts run.
    explicit GnomeShortcuts(QString program);

    // Whether GNOME's keyboard-shortcut settings are installed here.
    static bool available();

    QString place() const override;
    QString chordText(const KeyChord& chord) const override;
    std::optional<QString> bind(const QList<DesktopShortcut>& shortcuts) override;
    std::optional<QString> unbind() override;
    QList<std::pair<QString, QString>> bound() const override;

    // The command line the desktop runs for these arguments, quoted for a shell.
    QString commandFor(const QStringList& arguments) const;

private:
    QString m_program;
};

// "<Control><Shift>comma": the accelerator form of GTK and GNOME; empty for a key without
// a keysym.
QString gnomeAccelerator(const KeyChord& chord);
