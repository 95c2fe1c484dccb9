// SPDX-License-Identifier: MIT
#include "host/x11/x11_backend.h"

#include "host/x11/x11_window_hints.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

// Owns the X11 facilities and describes what the session supports. The members build on each other
// in header order: the active window reads the last hotkey press time through a lambda, the
// keystrokes and the primary selection take the active window, and the clipboard asks it for the
// current window id. facilities() hands out pointers to these members, so a DesktopHost is usable
// only while this object lives. The status methods probe the server on each call and cache
// nothing.
X11Backend::X11Backend(QStringList extraTerminalClasses)
    : m_activeWindow([this] { return m_hotkeys.lastPressTime(); })
    , m_keystrokes(m_activeWindow, std::move(extraTerminalClasses))
    , m_clipboardSequence(QGuiApplication::clipboard())
    , m_primarySelection(m_activeWindow)
    , m_clipboard([this] { return m_activeWindow.activeWindow(); })
{
}

QString X11Backend::name() const
{
    return u"X11"_s;
}

DesktopHost X11Backend::facilities()
{
    DesktopHost host;
    host.keystrokes = &m_keystrokes;
    // Null without XFixes, the case summary() reports as polled.
    host.clipboardSequence = X11Capabilities::probe().hasXFixes() ? &m_clipboardSequence : nullptr;
    host.hotkeys = &m_hotkeys;
    host.primarySelection = &m_primarySelection;
    host.clipboard = &m_clipboard;
    host.notifications = &m_notifier;
    // Captures nothing, so unlike the pointers above it does not depend on this object's lifetime.
    host.createWindowControl = [](QWidget& window) {
        return std::make_unique<WidgetWindowControl>(
            window, [](QWindow* native, bool skip) { x11::setSkipTaskbar(native, skip); });
    };
    return host;
}

bool X11Backend::captureWorks() const
{
    return X11Capabilities::probe().trusted();
}

CaptureAccess X11Backend::captureAccess() const
{
    return X11Capabilities::probe().access();
}

QStringList X11Backend::missing() const
{
    return X11Capabilities::probe().missing();
}

QString X11Backend::summary() const
{
    // One probe for the whole line, so all its parts describe the same moment.
    const X11Capabilities capabilities = X11Capabilities::probe();
    QString line = u"X11"_s;
    if (capabilities.isXWayland())
        line += u" (XWayland: hotkeys fire only while an X11 window has the focus)"_s;
    line += u"; hotkeys: key grabs; capture: "_s +
            (capabilities.hasXTest()
                 ? u"PRIMARY when the active window's program holds it, else copy chord (XTest)"_s
                 : u"none, no XTest"_s) +
            u"; paste: "_s + (capabilities.hasXTest() ? u"Ctrl+V (XTest)"_s : u"none"_s) +
            u"; clipboard changes: "_s +
            (capabilities.hasXFixes() ? u"XFixes"_s : u"polled, no XFixes"_s) +
            u"; return to the source window: "_s +
            (capabilities.hasEwmhActiveWindow() ? u"_NET_ACTIVE_WINDOW"_s
                                                : u"the focused window, no _NET_ACTIVE_WINDOW"_s) +
            u"; clipboard restore: yes"_s;
    return line;
}
