// SPDX-License-Identifier: MIT
#include "host/wayland/desktop_notifier.h"

#include <QDBusMessage>
#include <QDebug>

using namespace Qt::StringLiterals;

DesktopNotifier::DesktopNotifier(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

bool DesktopNotifier::notify(const QString& summary, const QString& body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
        u"org.freedesktop.Notifications"_s, u"Notify"_s);
    constexpr int kShownMs = 6000;
    call << u"Quellor Text"_s << uint(0) << u"quellor-text"_s << summary << body << QStringList()
         << QVariantMap{{u"desktop-entry"_s, u"quellor-text"_s}} << kShownMs;
    // Not awaited: the notification service may be slow to start, and nothing depends on it.
    const bool sent = m_bus.isConnected() && m_bus.send(call);
    qInfo().noquote() << u"[Quellor Text] "_s + summary;
    return sent;
}
