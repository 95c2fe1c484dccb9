// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>

#include <type_traits>

// Turns the event loop (network, keyring and database answers arrive through it) until
// the future is done, at most 30 s; then its result, or its exception rethrown.
template <typename T>
T awaitFuture(QFuture<T> future)
{
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}
