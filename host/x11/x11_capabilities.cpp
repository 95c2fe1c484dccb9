// SPDX-License-Identifier: MIT
#include "host/x11/x11_capabilities.h"

#include "host/x11/x11_support.h"

using namespace Qt::StringLiterals;

// Takes a snapshot of what the X server offers and turns it into answers for the user interface
// and the log. probe() fills the flags, access() translates them into gaps, missing() into
// sentences, and trusted() leaves the verdict to the gap list. access() and missing() test the
// same flags in the same order, so a new capability needs a branch in both.
X11Capabilities X11Capabilities::probe()
{
    X11Capabilities capabilities;
    // Comes from the environment, not the server, so it is set even when the connection below is
    // null. An empty variable counts as unset.
    capabilities.m_isXWayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    xcb_connection_t* c = x11::connection();
    if (!c)
        return capabilities;
    capabilities.m_hasDisplay = true;
    capabilities.m_hasXTest = x11::hasExtension(c, "XTEST");
    capabilities.m_hasXFixes = x11::hasExtension(c, "XFIXES");
    capabilities.m_hasEwmhActiveWindow = x11::ewmhActiveWindowSupported(c);
    return capabilities;
}

bool X11Capabilities::trusted() const
{
    return access().captureWorks();
}

CaptureAccess X11Capabilities::access() const
{
    CaptureAccess access;
    access.backend = u"X11"_s;
    // Without a display the extension flags were never asked for, so their false values say
    // nothing and are not listed.
    if (!m_hasDisplay) {
        access.gaps.append(CaptureAccess::Gap::noDisplay);
        return access;
    }
    if (!m_hasXTest)
        access.gaps.append(CaptureAccess::Gap::noXTest);
    if (m_isXWayland)
        access.gaps.append(CaptureAccess::Gap::waylandSession);
    if (!m_hasXFixes)
        access.gaps.append(CaptureAccess::Gap::noXFixes);
    if (!m_hasEwmhActiveWindow)
        access.gaps.append(CaptureAccess::Gap::noActiveWindowHint);
    return access;
}

QStringList X11Capabilities::missing() const
{
    if (!m_hasDisplay)
        return {u"An X11 display (the program runs on another display server)"_s};
    QStringList pieces;
    if (!m_hasXTest)
        pieces.append(u"The XTEST extension of the X server (needed to send Ctrl+C and Ctrl+V)"_s);
    if (m_isXWayland)
        pieces.append(u"An X11 session (in this Wayland session only X11 windows take part)"_s);
    if (!m_hasXFixes)
        pieces.append(u"The XFIXES extension of the X server (without it the clipboard is "
                      u"polled, a little slower)"_s);
    if (!m_hasEwmhActiveWindow)
        pieces.append(u"A window manager that supports _NET_ACTIVE_WINDOW (without it results "
                      u"are pasted into the window that has the focus)"_s);
    return pieces;
}
