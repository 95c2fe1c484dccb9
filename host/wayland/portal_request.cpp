// SPDX-License-Identifier: MIT
#include "host/wayland/portal_request.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPromise>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace portal {

// Turns the portal's two-part answer, a method reply and a later Response signal, into one future.
// request predicts the path of the Request object from a token made here, starts a
// PortalRequestWatch on it and only then sends the call. The method reply either fails the watch
// or tells it which path to follow. A Response, a call error and the loss of the portal all meet
// in finish, which lets the first through to complete the promise.
QString newToken()
{
    static std::atomic_int counter = 0;
    return u"quellor_%1"_s.arg(++counter);
}

// Blocks for up to two seconds. An error reply, as for an interface the portal lacks, gives false,
// and version is written only when the result is true.
bool offers(const QDBusConnection& bus, const QString& interface, uint* version)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << interface << u"version"_s;
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    if (version)
        *version = reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
    return true;
}

QFuture<Response> request(const QDBusConnection& bus, const QString& interface,
                          const QString& method, QVariantList arguments, QVariantMap options,
                          QObject* context)
{
    const QString token = newToken();
    options.insert(u"handle_token"_s, token);
    // The portal names the request after our bus name and the token; listening before the
    // call means a fast answer cannot be missed.
    QString sender = bus.baseService();
    // For the bus name :1.42 and the token quellor_7 this gives 1_42, and a path ending in
    // request/1_42/quellor_7.
    sender.remove(0, 1).replace(u'.', u'_');
    const QString expected = u"/org/freedesktop/portal/desktop/request/"_s + sender + u'/' + token;

    auto promise = std::make_shared<QPromise<Response>>();
    promise->start();
    // The watch is a child of context and its handler keeps the promise alive. If context is
    // destroyed first, the promise goes with the watch and the unfinished future is cancelled.
    auto* watch = new PortalRequestWatch(bus, expected, context);
    QObject::connect(watch, &PortalRequestWatch::answered, watch,
                     [promise, watch](const Response& response) {
                         promise->addResult(response);
                         promise->finish();
                         // Deletion is deferred because this runs inside the watch's own signal,
                         // with finish still on the stack.
                         watch->deleteLater();
                     });

    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), interface, method);
    arguments.append(options);
    call.setArguments(arguments);
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), watch);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, watch,
                     [watch, pending](QDBusPendingCallWatcher*) {
                         pending->deleteLater();
                         const QDBusPendingReply<QDBusObjectPath> reply = *pending;
                         // No Response follows a call that failed, so the watch is finished here.
                         // The code keeps its default, failed.
                         if (reply.isError()) {
                             Response failure;
                             failure.error = reply.error().message();
                             watch->finish(failure);
                             return;
                         }
                         watch->follow(reply.value().path());
                     });
    return promise->future();
}

} // namespace portal

PortalRequestWatch::PortalRequestWatch(const QDBusConnection& bus, QString path, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_path(std::move(path))
{
    m_bus.connect(QString::fromLatin1(portal::kService), m_path,
                  u"org.freedesktop.portal.Request"_s, u"Response"_s, this,
                  SLOT(onResponse(uint, QVariantMap)));
    // Without this a portal that exits while its dialog is open would leave the future pending for
    // good.
    auto* gone = new QDBusServiceWatcher(QString::fromLatin1(portal::kService), m_bus,
                                         QDBusServiceWatcher::WatchForUnregistration, this);
    connect(gone, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        portal::Response failure;
        failure.error = u"the desktop portal went away"_s;
        finish(failure);
    });
}

void PortalRequestWatch::follow(const QString& path)
{
    // The Response may arrive before the method reply. Then m_done is set and finish has
    // disconnected, so nothing may be connected again.
    if (path == m_path || m_done)
        return;
    // An older portal chose another path for the request.
    m_bus.disconnect(QString::fromLatin1(portal::kService), m_path,
                     u"org.freedesktop.portal.Request"_s, u"Response"_s, this,
                     SLOT(onResponse(uint, QVariantMap)));
    m_path = path;
    m_bus.connect(QString::fromLatin1(portal::kService), m_path,
                  u"org.freedesktop.portal.Request"_s, u"Response"_s, this,
                  SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequestWatch::onResponse(uint code, const QVariantMap& results)
{
    portal::Response response;
    response.code = code;
    response.results = results;
    finish(response);
}

void PortalRequestWatch::finish(portal::Response response)
{
    // The first outcome wins. The watch lives on until the event loop deletes it, so a second
    // outcome can still arrive and must not reach the finished promise.
    if (m_done)
        return;
    m_done = true;
    m_bus.disconnect(QString::fromLatin1(portal::kService), m_path,
                     u"org.freedesktop.portal.Request"_s, u"Response"_s, this,
                     SLOT(onResponse(uint, QVariantMap)));
    emit answered(response);
}
