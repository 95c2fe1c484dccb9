// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include <memory>

class DesktopShortcuts;

// The desktop's own keyboard shortcuts for this session: GNOME's (written for the user) or
// sway's config (lines the user adds); null elsewhere. `program`: the executable the
// shortcuts run.
std::unique_ptr<DesktopShortcuts> sessionDesktopShortcuts(const QString& program);

// `Quellor_Text hotkeys bind|unbind`: binds our hotkeys in the desktop's own shortcuts and
// prints each with where it went, or removes ours. The exit status.
int runHotkeysCommand(const QStringList& operands);
