// SPDX-License-Identifier: MIT
#include "host/wayland/wayland_keystroke_simulator.h"

#include "host/front_window.h"
#include "host/wayland/portal_remote_desktop.h"
#include "host/wayland/wayland_virtual_keyboard.h"

#include <QPointer>

using namespace Qt::StringLiterals;

WaylandKeystrokeSimulator::WaylandKeystrokeSimulator(FrontWindow& frontWindow,
                                                     PortalRemoteDesktop* portal,
                                                     WaylandVirtualKeyboard* keyboard,
                                                     QObject* parent)
    : QObject(parent)
    , m_frontWindow(frontWindow)
    , m_portal(portal)
    , m_keyboard(keyboard)
{
}

QFuture<void> WaylandKeystrokeSimulator::simulateCopy()
{
    return QtFuture::makeReadyFuture();
}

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
    return m_frontWindow.confirmActive()
        .then(this,
              [this](bool active) -> QFuture<bool> {
                  // Never into another window than the one the text came from.
                  if (!active)
                      return QtFuture::makeReadyFuture(false);
                  if (m_portal && m_portal->isAvailable() && !m_portal->wasRefused()) {
                      return m_portal->ensureStarted().then(this, [this](bool started) {
                          if (started && m_portal->sendPaste())
                              return true;
                          if (m_keyboard && m_keyboard->sendPaste())
                              return true;
                          return false;
                      });
                  }
                  if (m_keyboard && m_keyboard->sendPaste())
                      return QtFuture::makeReadyFuture(true);
                  return QtFuture::makeReadyFuture(false);
              })
        .unwrap();
}
