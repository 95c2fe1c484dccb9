// SPDX-License-Identifier: MIT
#pragma once

#include "host/front_window.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>

// The window the user works in (the "front app"): read before the palette opens, and
// activated again before the result is pasted.
class X11ActiveWindow : public QObject, public FrontWindow {
    Q_OBJECT

public:
    // userTime answers the server time of the user's last action (the hotkey press); it is
    // sent with activation requests so the window manager does not treat them as focus
    // stealing. Without one, CurrentTime is sent.
    explicit X11ActiveWindow(std::function<std::uint32_t()> userTime = {},
                             QObject* parent = nullptr);

    // The active top-level window, 0 when there is none (or no X11 display). EWMH's
    // _NET_ACTIVE_WINDOW when a window manager keeps it, otherwise the focus window walked
    // up to its top level.
    std::uint32_t activeWindow() const;
    // WM_CLASS: {instance, class}, e.g. {"featherpad", "FeatherPad"}; empty when unset.
    QStringList windowClass(std::uint32_t window) const;

    // Stores the window that is active now.
    void remember() override;
    std::uint32_t rememberedWindow() const { return m_remembered; }
    // Asks for the remembered window to be activated and answers whether it is the active
    // one within about 300 ms; false at once when nothing is remembered or it was closed.
    QFuture<bool> restore() override;
    // True at once when nothing is remembered; otherwise waits up to 300 ms for it.
    QFuture<bool> confirmActive() override;
    // Answers whether the window is (or becomes, within maxMs) the active one.
    QFuture<bool> waitUntilActive(std::uint32_t window, int maxMs = 300);

private:
    std::function<std::uint32_t()> m_userTime;
    std::uint32_t m_remembered = 0;
};
