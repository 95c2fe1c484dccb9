// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QString>

#include <variant>

namespace cli_exit {
inline constexpr int ok = 0;
inline constexpr int failure = 1;
inline constexpr int usage = 2;
} // namespace cli_exit

// Standard streams for the command line, in UTF-8 and without any added newline.
namespace cli_io {

// Writes everything or returns false (for example on a closed pipe). Text goes out in
// UTF-8, converted piece by piece so a large result is never held twice.
bool writeStdout(QByteArrayView bytes);
bool writeStdout(const QString& text);
bool writeStdout(QStringView text);
void writeStderr(const QString& text);

// "Quellor_Text: MESSAGE" on standard error; returns `status`.
int fail(const QString& message, int status = cli_exit::failure);
// "Quellor_Text: MESSAGE" and a pointer to --help on standard error; returns the usage status.
int usageError(const QString& message);
// Writes the text, or reports that standard output is gone.
int writeOrFail(const QString& text);

// Runs the event loop until the future has finished (network, keyring and database
// work all complete there), then returns it; its result or exception is the caller's.
template <typename T>
QFuture<T> awaitFuture(QFuture<T> future)
{
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    return future;
}

enum class InputError { unreadable, notUtf8 };

// Reads standard input to its end as strict UTF-8.
std::variant<QString, InputError> readStdinText();

} // namespace cli_io
