#include "app/cli/cli_io.h"

#include "app/core/text/utf8_codec.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace cli_io {
namespace {

bool writeAll(int fd, QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += written;
        left -= written;
    }
    return true;
}

} // namespace

bool writeStdout(QByteArrayView bytes)
{
    return writeAll(STDOUT_FILENO, bytes);
}

bool writeStdout(const QString& text)
{
    return writeAll(STDOUT_FILENO, text::encodeUtf8(text));
}

void writeStderr(const QString& text)
{
    writeAll(STDERR_FILENO, text::encodeUtf8(text));
}

std::optional<QByteArray> readAllStdin()
{
    QByteArray bytes;
    qsizetype size = 0;
    bytes.resize(64 * 1024);
    for (;;) {
        if (size == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(STDIN_FILENO, bytes.data() + size, size_t(bytes.size() - size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        size += got;
    }
    bytes.truncate(size);
    bytes.squeeze();
    return bytes;
}

} // namespace cli_io
