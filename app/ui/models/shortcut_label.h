// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The shortcut texts of the palette's hints; Control is the command key on this desktop.
struct ShortcutLabel {
    static QString undo() { return QStringLiteral("Ctrl+Z"); }
    static QString redo() { return QStringLiteral("Ctrl+Shift+Z"); }
    static QString accept() { return QStringLiteral("Ctrl+Enter"); }
};
