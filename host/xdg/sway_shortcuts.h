// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/desktop_shortcuts.h"

// sway reads its key bindings only from its config, which is the user's to edit: this
// writes nothing and gives the exact lines to add.
class SwayShortcuts final : public DesktopShortcuts {
public:
    // `program`: the executable the bindings run.
    explicit SwayShortcuts(QString program);

    QString place() const override;
    QString chordText(const KeyChord& chord) const override;
    std::optional<QString> bind(const QList<DesktopShortcut>& shortcuts) override;
    std::optional<QString> unbind() override;
    QList<std::pair<QString, QString>> bound() const override { return {}; }
    bool canBind() const override { return false; }
    // "bindsym Ctrl+Shift+comma exec /usr/bin/Quellor_Text trigger"
    QStringList configLines(const QList<DesktopShortcut>& shortcuts) const override;

private:
    QString m_program;
};
