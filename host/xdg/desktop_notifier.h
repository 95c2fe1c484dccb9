// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// Desktop notifications through the session's org.freedesktop.Notifications service,
// shared by the X11 and Wayland backends.
class DesktopNotifier final : public QObject, public DesktopNotifications {
    Q_OBJECT

public:
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                             QObject* parent = nullptr);

    bool notify(const QString& summary, const QString& body = {}, const QString& actionLabel = {},
                std::function<void()> onAction = {}) override;

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    // The action of each notification still showing, by the id the service gave it.
    QHash<uint, std::function<void()>> m_actions;
};
