// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/keystroke_simulator.h"

#include <QObject>

class FrontWindow;
class PortalRemoteDesktop;
class WaylandVirtualKeyboard;

// Ctrl+V on Wayland through the first channel the desktop offers: the RemoteDesktop portal
// (GNOME, KDE), the virtual-keyboard protocol (wlroots). Where none does, or the window the
// result belongs in is gone, the paste is not sent: the clipboard manager then leaves the
// result on the clipboard and tells the user.
// Copying is never needed here: the capture reads the highlighted text directly.
class WaylandKeystrokeSimulator final : public QObject, public KeystrokeSimulator {
    Q_OBJECT

public:
    // Any channel may be null.
    WaylandKeystrokeSimulator(FrontWindow& frontWindow, PortalRemoteDesktop* portal,
                              WaylandVirtualKeyboard* keyboard, QObject* parent = nullptr);

    QFuture<void> simulateCopy() override;
    QFuture<bool> simulatePaste() override;

    // The channel a paste would take now, in words for the start-up log.
    QString channelName() const;

private:
    FrontWindow& m_frontWindow;
    PortalRemoteDesktop* m_portal;
    WaylandVirtualKeyboard* m_keyboard;
};
