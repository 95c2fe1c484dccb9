// SPDX-License-Identifier: MIT
#include "host/xdg/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// Shows desktop notifications over D-Bus and runs a caller's callback when the user chooses the
// notification's one action. The constructor subscribes to the service's signals before anything
// is sent. The reply to a notification with an action brings its id, under which the callback is
// kept until the action is chosen or the notification closes. Ids that are not in the table are
// ignored, since the signals may concern other programs' notifications.
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;
const QString kActionKey = u"put-back"_s;

} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(QString(), kPath, kInterface, u"ActionInvoked"_s, this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(QString(), kPath, kInterface, u"NotificationClosed"_s, this,
                  SLOT(onClosed(uint, uint)));
}

bool DesktopNotifier::notify(const QString& summary, const QString& body,
                             const QString& actionLabel, std::function<void()> onAction)
{
    qInfo().noquote() << u"[Quellor Text] "_s + summary;
    if (!m_bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Notify"_s);
    // A label without a callback, or a callback without a label, gives a plain notification that
    // asks for 6 seconds.
    const bool withAction = !actionLabel.isEmpty() && onAction;
    // An action stays offered until the user chooses it or dismisses the notification.
    const int shownMs = withAction ? 0 : 6000;
    call << u"Quellor Text"_s << uint(0) << u"quellor-text"_s << summary << body
         << (withAction ? QStringList{kActionKey, actionLabel} : QStringList())
         << QVariantMap{{u"desktop-entry"_s, u"quellor-text"_s}} << shownMs;
    if (!withAction) {
        // Not awaited: the notification service may be slow to start, and nothing
        // depends on it.
        return m_bus.send(call);
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, onAction = std::move(onAction)](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<uint> reply = *done;
                done->deleteLater();
                if (reply.isError()) {
                    qWarning().noquote()
                        << u"[Quellor Text] No notification service answered (%1)."_s.arg(
                               reply.error().name());
                    return;
                }
                m_actions.insert(reply.value(), onAction);
            });
    // Means only that the call went out: an error reply comes later and is just logged.
    return true;
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey)
{
    if (actionKey != kActionKey)
        return;
    // take() removes the entry before the callback runs, so a repeated signal finds an empty
    // function, and the callback may itself send notifications.
    if (const std::function<void()> action = m_actions.take(id))
        action();
}

void DesktopNotifier::onClosed(uint id, uint)
{
    // Without this, callbacks of dismissed notifications would pile up. After a chosen action the
    // entry is already gone and this does nothing.
    m_actions.remove(id);
}
