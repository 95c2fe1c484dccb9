// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/capture_access.h"

#include <QStringList>

// What this X11 session offers the capture and paste-back path. X11 has no consent to ask
// for; these are the pieces whose absence would make the program fail or work less well.
// Only XTEST is indispensable: without XFIXES the capture polls the clipboard, without a
// window manager's active-window hint the paste goes to the focused window.
class X11Capabilities {
public:
    // Asks the server now (a few round trips); all false without an X11 display.
    static X11Capabilities probe();

    bool hasDisplay() const { return m_hasDisplay; }
    bool hasXTest() const { return m_hasXTest; }
    bool hasXFixes() const { return m_hasXFixes; }
    // A running window manager that keeps and honours _NET_ACTIVE_WINDOW.
    bool hasEwmhActiveWindow() const { return m_hasEwmhActiveWindow; }
    // An X server inside a Wayland session: grabs then fire only while an X11 window has
    // the focus, and keystrokes reach only X11 programs.
    bool isXWayland() const { return m_isXWayland; }

    // Capture and paste-back can work (perhaps in a lesser way).
    bool trusted() const;
    // What is missing, blocking or not, for the library's permission card.
    CaptureAccess access() const;
    // The missing pieces in words for the log, empty when nothing is missing.
    QStringList missing() const;

private:
    bool m_hasDisplay = false;
    bool m_hasXTest = false;
    bool m_hasXFixes = false;
    bool m_hasEwmhActiveWindow = false;
    bool m_isXWayland = false;
};
