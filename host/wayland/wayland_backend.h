// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/qt_clipboard_access.h"
#include "app/services/platform/qt_primary_selection.h"
#include "host/desktop_backend.h"
#include "host/wayland/portal_global_shortcuts.h"
#include "host/wayland/portal_remote_desktop.h"
#include "host/wayland/wayland_connection.h"
#include "host/wayland/wayland_data_control.h"
#include "host/wayland/wayland_front_window.h"
#include "host/wayland/wayland_keystroke_simulator.h"
#include "host/wayland/wayland_virtual_keyboard.h"
#include "host/xdg/desktop_notifier.h"

// The Wayland desktop: global shortcuts from the portal (else the `trigger` command the
// user binds), the highlighted text from the primary selection, Ctrl+V through the
// RemoteDesktop portal or the virtual-keyboard protocol (else a notification), and the
// clipboard put back where a data-control protocol allows. Needs the wayland platform.
class WaylandBackend final : public DesktopBackend {
public:
    // extraTerminalIds: app ids the user counts as terminals.
    WaylandBackend(PortalRemoteDesktop::TokenStore tokens, QStringList extraTerminalIds);
    ~WaylandBackend() override;

    QString name() const override;
    DesktopHost facilities() override;
    FrontWindow& frontWindow() override { return m_frontWindow; }
    bool captureWorks() const override { return true; }
    CaptureAccess captureAccess() const override;
    QStringList missing() const override;
    QString summary() const override;

private:
    bool dataControlReadsPrimary() const;

    WaylandConnection m_connection;
    WaylandDataControl m_dataControl;
    QtClipboardAccess m_focusedClipboard;
    QtPrimarySelection m_focusedSelection;
    WaylandFrontWindow m_frontWindow;
    WaylandVirtualKeyboard m_virtualKeyboard;
    DesktopNotifier m_notifier;
    PortalGlobalShortcuts m_shortcuts;
    PortalRemoteDesktop m_remoteDesktop;
    WaylandKeystrokeSimulator m_keystrokes;
};
