// SPDX-License-Identifier: MIT
#include "app/services/platform/method_channel.h"

#include <QPromise>
#include <QTimer>

#include <memory>

// Links two channel ends so that a method invoked on one is answered by the handler of the other.
// invokeMethod() defers the call to the event loop, handle() runs on the peer, and the answer or
// error comes back through the caller's future. Both ends carry the same name and get the same
// parent.
std::pair<MethodChannel*, MethodChannel*> MethodChannel::createPair(const QString& name,
                                                                    QObject* parent)
{
    auto* first = new MethodChannel(name, parent);
    auto* second = new MethodChannel(name, parent);
    first->m_peer = second;
    second->m_peer = first;
    return {first, second};
}

MethodChannel::MethodChannel(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

QFuture<QVariant> MethodChannel::invokeMethod(const QString& method, const QVariant& arguments)
{
    auto promise = std::make_shared<QPromise<QVariant>>();
    QFuture<QVariant> future = promise->future();
    promise->start();
    // Always answered from the event loop, like a call that crossed a real boundary.
    QTimer::singleShot(0, this, [this, promise, method, arguments] {
        // The peer is looked up when the call runs, not when it was made, so one destroyed in
        // between leads to a no_handler error.
        const QPointer<MethodChannel> peer = m_peer;
        QFuture<QVariant> answer =
            peer ? peer->handle(method, arguments)
                 : answerError({ChannelException::Kind::noHandler, QStringLiteral("no_handler"),
                                QStringLiteral("Nothing answers on ") + m_name});
        answer
            .then(this,
                  [promise](const QVariant& value) {
                      promise->addResult(value);
                      promise->finish();
                  })
            .onFailed(this, [promise] {
                // Rethrowing recovers the concrete type, so a ChannelException reaches the caller
                // as itself; anything else is forwarded unchanged.
                try {
                    throw;
                } catch (const ChannelException& error) {
                    promise->setException(error);
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            });
    });
    return future;
}

QFuture<QVariant> MethodChannel::handle(const QString& method, const QVariant& arguments)
{
    // Gives the same error as a missing peer, so callers have one case to handle for both.
    if (!m_handler)
        return answerError({ChannelException::Kind::noHandler, QStringLiteral("no_handler"),
                            QStringLiteral("Nothing answers on ") + m_name});
    try {
        return m_handler(method, arguments);
    } catch (const ChannelException& error) {
        // A handler may throw a ChannelException instead of returning a failed future; the caller
        // sees no difference.
        return answerError(error);
    }
}

QFuture<QVariant> MethodChannel::answer(const QVariant& value)
{
    QPromise<QVariant> promise;
    promise.start();
    promise.addResult(value);
    promise.finish();
    return promise.future();
}

QFuture<QVariant> MethodChannel::answerError(const ChannelException& error)
{
    return QtFuture::makeExceptionalFuture<QVariant>(error);
}
