// SPDX-License-Identifier: MIT
#pragma once

#include <QFuture>

// The window the user works in (the "front app"): remembered before the palette opens, and
// given the focus again before a result is pasted into it.
class FrontWindow {
public:
    virtual ~FrontWindow() = default;

    // Notes the window that has the focus now.
    virtual void remember() = 0;
    // Asks for the remembered window to come back to the front; answers whether it has the
    // focus. Where the desktop gives no way to tell, answers true unless something is
    // known to speak against it (the window was closed).
    virtual QFuture<bool> restore() = 0;
    // Whether the remembered window has (or within a moment gets) the focus, so a paste
    // lands there and nowhere else; true where the desktop cannot tell.
    virtual QFuture<bool> confirmActive() = 0;
};
