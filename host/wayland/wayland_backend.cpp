// SPDX-License-Identifier: MIT
#include "host/wayland/wayland_backend.h"

#include "host/wayland/wayland_window_control.h"

#include <QClipboard>
#include <QGuiApplication>

#include <csignal>

using namespace Qt::StringLiterals;

// Joins the Wayland services for hotkeys, clipboard, selection and paste keys, and hands them out
// as a DesktopHost of pointers to its own members, so it must outlive that host. Members are built
// in the order the header declares them: m_connection comes first because others are constructed
// from it, and m_keystrokes last because it is given the front window and both ways to send keys.
// Availability is asked anew at each call, so reports can change when the portal comes or goes.
WaylandBackend::WaylandBackend(PortalRemoteDesktop::TokenStore tokens, QStringList extraTerminalIds)
    : m_dataControl(m_connection)
    , m_focusedClipboard(false)
    , m_frontWindow(m_connection, QGuiApplication::desktopFileName())
    , m_virtualKeyboard(m_connection)
    , m_remoteDesktop(std::move(tokens))
    , m_keystrokes(m_frontWindow, &m_remoteDesktop, &m_virtualKeyboard, std::move(extraTerminalIds))
{
    // Clipboard answers go through pipes whose reader may leave early; that must end the
    // write, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    // KDE matches a shifted punctuation key by the symbol it types (Ctrl+<, not
    // Ctrl+Shift+,), in the layout the compositor gives its keyboards.
    m_shortcuts.setTriggerForm(
        xdg_shortcuts::shiftedKeysFor(qEnvironmentVariable("XDG_CURRENT_DESKTOP")),
        [this] { return m_connection.seatKeymap(); });
}

// Members are destroyed in reverse order: m_keystrokes goes before the objects it was given, and
// m_shortcuts before the m_connection that its keymap callback reads.
WaylandBackend::~WaylandBackend() = default;

QString WaylandBackend::name() const
{
    return u"Wayland"_s;
}

bool WaylandBackend::dataControlReadsPrimary() const
{
    // Both tests are needed, as the clipboard can be reachable through data control without the
    // primary selection.
    return m_dataControl.isAvailable() && m_dataControl.hasPrimarySelection();
}

DesktopHost WaylandBackend::facilities()
{
    DesktopHost host;
    host.keystrokes = &m_keystrokes;
    host.hotkeys = &m_shortcuts;
    host.notifications = &m_notifier;
    // One object serves as both clipboard and sequence. In the other case clipboardSequence keeps
    // the default that DesktopHost gives it.
    if (m_dataControl.isAvailable()) {
        host.clipboard = &m_dataControl;
        host.clipboardSequence = &m_dataControl;
    } else {
        host.clipboard = &m_focusedClipboard;
    }
    // The two classes are unrelated, so the casts give the conditional a common pointer type.
    host.primarySelection = dataControlReadsPrimary()
                                ? static_cast<PrimarySelection*>(&m_dataControl)
                                : static_cast<PrimarySelection*>(&m_focusedSelection);
    // Captures nothing, so the function itself does not depend on this backend's lifetime.
    host.createWindowControl = [](QWidget& window) {
        return std::make_unique<WaylandWindowControl>(window);
    };
    return host;
}

CaptureAccess WaylandBackend::captureAccess() const
{
    // Each of these makes the hotkey work in a lesser way; none stops it.
    CaptureAccess access;
    access.backend = u"Wayland"_s;
    if (!m_shortcuts.isAvailable())
        access.gaps.append(CaptureAccess::Gap::noGlobalShortcuts);
    // A gap only when neither Qt's clipboard nor data control can read the selection; one of them
    // is enough. Paste keys below follow the same rule.
    if (!QGuiApplication::clipboard()->supportsSelection() && !dataControlReadsPrimary())
        access.gaps.append(CaptureAccess::Gap::noPrimarySelection);
    if (!(m_remoteDesktop.isAvailable() || m_virtualKeyboard.isAvailable()))
        access.gaps.append(CaptureAccess::Gap::noPasteKeys);
    return access;
}

QStringList WaylandBackend::missing() const
{
    // Puts into words the conditions that captureAccess turns into gaps, so a change to a test in
    // one belongs in the other too.
    QStringList pieces;
    if (!m_shortcuts.isAvailable()) {
        pieces.append(u"Global shortcuts from the desktop portal (bind `Quellor_Text trigger` "
                      "in the desktop's keyboard settings instead)"_s);
    }
    if (!QGuiApplication::clipboard()->supportsSelection() && !dataControlReadsPrimary())
        pieces.append(u"A primary selection (the highlighted text) this program can read"_s);
    if (!(m_remoteDesktop.isAvailable() || m_virtualKeyboard.isAvailable())) {
        pieces.append(u"A way to send Ctrl+V (the RemoteDesktop portal or the virtual-keyboard "
                      "protocol): results stay on the clipboard"_s);
    }
    return pieces;
}

QString WaylandBackend::summary() const
{
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // With XDG_CURRENT_DESKTOP set to KDE the line begins "Wayland (KDE)"; when it is unset, just
    // "Wayland".
    QString line = u"Wayland"_s + (desktop.isEmpty() ? QString() : u" ("_s + desktop + u')');
    line += u"; hotkeys: "_s + (m_shortcuts.isAvailable()
                                    ? u"GlobalShortcuts portal"_s
                                    : u"`Quellor_Text trigger` bound by the desktop"_s);
    line += u"; capture: "_s + (dataControlReadsPrimary()
                                    ? u"primary selection (data-control)"_s
                                    : u"primary selection once the palette has the focus"_s);
    line += u"; paste: "_s + m_keystrokes.channelName();
    line += u"; clipboard restore: "_s + (m_dataControl.isAvailable() ? u"yes"_s : u"no"_s);
    line += u"; windows known: "_s + (m_frontWindow.knowsWindows() ? u"yes"_s : u"no"_s);
    return line;
}
