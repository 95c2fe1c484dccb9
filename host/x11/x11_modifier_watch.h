// SPDX-License-Identifier: MIT
#pragma once

#include <QFuture>
#include <QObject>

// Waits until the user has let go of the hotkey, so a synthetic Ctrl+C is neither read as
// Ctrl+Shift+C nor swallowed by the hotkey's own grab while its key is still down. It only
// watches: faked key releases get out of step with the physical keys and leave modifiers
// stuck.
class X11ModifierWatch : public QObject {
    Q_OBJECT

public:
    explicit X11ModifierWatch(QObject* parent = nullptr);

    // True when a modifier key (not a lock key) is physically down. One round trip.
    bool anyModifierDown() const;
    // True once no key at all is down; false when keys are still held after maxMs (logged):
    // a chord sent then would carry the user's modifiers, so none is sent.
    QFuture<bool> waitForRelease(int maxMs = 2000);
};
