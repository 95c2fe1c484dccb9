// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QObject>

// Asks the desktop portal to let the program run with no window open (desktops that end
// or freeze programs without one ask the user). Login starts stay with our own autostart
// entry, so the portal is never asked to add one.
namespace background_portal {

// Not awaited: the answer is logged and changes nothing here.
void request(const QDBusConnection& bus, QObject* context);

} // namespace background_portal
