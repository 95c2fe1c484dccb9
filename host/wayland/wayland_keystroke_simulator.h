// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/keystroke_simulator.h"

#include <QObject>
#include <QStringList>

class PortalRemoteDesktop;
class WaylandFrontWindow;
class WaylandVirtualKeyboard;

// Ctrl+V on Wayland through the first channel the desktop offers: the RemoteDesktop portal
// (GNOME, KDE), the virtual-keyboard protocol (wlroots); Ctrl+Shift+V where the window is a
// terminal (told by its app id). Where none does, or the window the result belongs in is
// gone, the paste is not sent: the clipboard manager then leaves the result on the
// clipboard and tells the user. Copying is never needed here: the capture reads the
// highlighted text directly.
class WaylandKeystrokeSimulator final : public QObject, public KeystrokeSimulator {
    Q_OBJECT

public:
    // Any channel may be null. extraTerminalIds: app ids the user counts as terminals
    // beyond the built-in list.
    WaylandKeystrokeSimulator(WaylandFrontWindow& frontWindow, PortalRemoteDesktop* portal,
                              WaylandVirtualKeyboard* keyboard, QStringList extraTerminalIds = {},
                              QObject* parent = nullptr);

    QFuture<void> simulateCopy() override;
    QFuture<bool> simulatePaste() override;

    // The channel a paste would take now, in words for the start-up log.
    QString channelName() const;

private:
    WaylandFrontWindow& m_frontWindow;
    PortalRemoteDesktop* m_portal;
    WaylandVirtualKeyboard* m_keyboard;
    QStringList m_extraTerminalIds;
};
