// SPDX-License-Identifier: MIT
#include "host/wayland/wayland_keystroke_simulator.h"

#include "host/terminal_windows.h"
#include "host/wayland/portal_remote_desktop.h"
#include "host/wayland/wayland_front_window.h"
#include "host/wayland/wayland_virtual_keyboard.h"

#include <QPointer>

using namespace Qt::StringLiterals;

// Turns a paste request into a synthetic key chord, sent through one of two optional channels once
// the source window is confirmed active. simulatePaste chains the window check, the terminal
// choice and the portal's start as futures, so it does not block on them; a portal that fails
// leaves the same request to the virtual keyboard. The window and the channels are borrowed and
// must outlive this object.
WaylandKeystrokeSimulator::WaylandKeystrokeSimulator(WaylandFrontWindow& frontWindow,
                                                     PortalRemoteDesktop* portal,
                                                     WaylandVirtualKeyboard* keyboard,
                                                     QStringList extraTerminalIds, QObject* parent)
    : QObject(parent)
    , m_frontWindow(frontWindow)
    , m_portal(portal)
    , m_keyboard(keyboard)
    , m_extraTerminalIds(std::move(extraTerminalIds))
{
}

QFuture<void> WaylandKeystrokeSimulator::simulateCopy()
{
    return QtFuture::makeReadyFuture();
}

// Makes the same checks in the same order as simulatePaste but starts nothing, so a portal named
// here can still fail to start and leave the paste to the keyboard.
QString WaylandKeystrokeSimulator::channelName() const
{
    if (m_portal && m_portal->isAvailable() && !m_portal->wasRefused())
        return u"Ctrl+V (RemoteDesktop portal)"_s;
    if (m_keyboard && m_keyboard->isAvailable())
        return u"Ctrl+V (virtual keyboard)"_s;
    return u"none: results stay on the clipboard with a notification"_s;
}

QFuture<bool> WaylandKeystrokeSimulator::simulatePaste()
{
    QPointer<WaylandKeystrokeSimulator> self(this);
    // The continuation itself answers a future, so unwrap() flattens the nested result into one.
    return m_frontWindow.confirmActive()
        .then(this,
              [this](bool active) -> QFuture<bool> {
                  // Never into another window than the one the text came from.
                  if (!active)
                      return QtFuture::makeReadyFuture(false);
                  // Where the windows are not listed the terminal rule cannot apply.
                  const bool terminal = terminal_windows::isTerminal(
                      {m_frontWindow.rememberedAppId()}, m_extraTerminalIds);
                  if (m_portal && m_portal->isAvailable() && !m_portal->wasRefused()) {
                      return m_portal->ensureStarted().then(this, [this, terminal](bool started) {
                          // Success returns here, so the keyboard is tried only after the portal
                          // failed.
                          if (started && m_portal->sendPaste(terminal))
                              return true;
                          return m_keyboard && m_keyboard->sendPaste(terminal);
                      });
                  }
                  return QtFuture::makeReadyFuture(m_keyboard && m_keyboard->sendPaste(terminal));
              })
        .unwrap();
}
