// SPDX-License-Identifier: MIT
#pragma once

#include <QFuture>
#include <QString>

// The text the user highlighted (the primary selection), read directly: no copy chord is
// sent and the clipboard is not touched.
class PrimarySelection {
public:
    enum class Reach {
        anyTime,     // readable whatever program has the focus (a data-control protocol)
        whenFocused, // handed only to the focused program: read once our window has the focus
    };

    virtual ~PrimarySelection() = default;

    virtual Reach reach() const = 0;
    // Whether the highlighted text is the selection of the window the user works in. Where
    // any program may hold it (X11), a capture sends the copy chord instead when it is not.
    virtual bool belongsToActiveWindow() const { return true; }
    // The highlighted text; empty when nothing is highlighted or it cannot be read. Never
    // fails.
    virtual QFuture<QString> read() = 0;
};
