// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/text/utf8_output.h"

#include <QByteArray>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QString>

#include <optional>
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

// Standard output is a terminal that shows colours (git's test: a tty, and TERM is not
// "dumb").
bool stdoutShowsColour();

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

// Standard input's bytes: a regular file is mapped rather than copied, anything else
// (a pipe, a terminal) is read to its end.
class StdinBytes {
public:
    StdinBytes() = default;
    ~StdinBytes() { release(); }
    StdinBytes(StdinBytes&& other) noexcept;
    StdinBytes& operator=(StdinBytes&& other) noexcept;
    StdinBytes(const StdinBytes&) = delete;
    StdinBytes& operator=(const StdinBytes&) = delete;

    QByteArrayView view() const { return m_view; }
    // Gives the memory back; the view is empty afterwards.
    void release();

private:
    friend std::optional<StdinBytes> readStdinBytes();

    QByteArray m_read;
    void* m_mapped = nullptr;
    size_t m_mappedLength = 0;
    QByteArrayView m_view;
};

// Nothing when standard input cannot be read.
std::optional<StdinBytes> readStdinBytes();

// Reads standard input to its end as strict UTF-8.
std::variant<QString, InputError> readStdinText();

// Standard output as the destination of a result streamed in UTF-8.
class StdoutSink : public text::Utf8Sink {
public:
    bool write(QByteArrayView bytes) override { return writeStdout(bytes); }
};

} // namespace cli_io
