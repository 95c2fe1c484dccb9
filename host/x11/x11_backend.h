// SPDX-License-Identifier: MIT
#pragma once

#include "host/desktop_backend.h"
#include "host/x11/x11_active_window.h"
#include "host/x11/x11_capabilities.h"
#include "host/x11/x11_clipboard_access.h"
#include "host/x11/x11_clipboard_sequence.h"
#include "host/x11/x11_hotkey_facility.h"
#include "host/x11/x11_primary_selection.h"
#include "host/x11/xtest_keystroke_simulator.h"
#include "host/xdg/desktop_notifier.h"

// The X11 desktop: root-window key grabs, XTest chords, the XFixes clipboard counter and
// EWMH's active window. Needs the xcb platform.
class X11Backend final : public DesktopBackend {
public:
    // extraTerminalClasses: window classes the user counts as terminals.
    explicit X11Backend(QStringList extraTerminalClasses);

    QString name() const override;
    DesktopHost facilities() override;
    FrontWindow& frontWindow() override { return m_activeWindow; }
    bool captureWorks() const override;
    CaptureAccess captureAccess() const override;
    QStringList missing() const override;
    QString summary() const override;

private:
    X11HotkeyFacility m_hotkeys;
    X11ActiveWindow m_activeWindow;
    XTestKeystrokeSimulator m_keystrokes;
    X11ClipboardSequence m_clipboardSequence;
    X11PrimarySelection m_primarySelection;
    X11ClipboardAccess m_clipboard;
    DesktopNotifier m_notifier;
};
