#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <memory>

// A future that completes after ms milliseconds of the event loop (never a blocking
// sleep). When the context dies first, the future is cancelled.
inline QFuture<void> futureDelay(QObject* context, int ms)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QTimer::singleShot(ms, context, [promise] { promise->finish(); });
    return future;
}
