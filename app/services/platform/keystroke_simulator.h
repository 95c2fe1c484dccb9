// SPDX-License-Identifier: MIT
#pragma once

#include <QFuture>

// Sends the copy and paste chords to the window that has the keyboard focus, the way the
// user would press them.
class KeystrokeSimulator {
public:
    virtual ~KeystrokeSimulator() = default;

    // Completes once the chord was sent (or could not be sent; a copy that did not happen
    // shows up as a capture that times out).
    virtual QFuture<void> simulateCopy() = 0;
    // Completes with false when the chord was not sent, for example because the window
    // the result belongs in does not have the focus.
    virtual QFuture<bool> simulatePaste() = 0;
};
