// SPDX-License-Identifier: MIT
#include "app/cli/cli_io.h"

#include "app/core/text/text_classes.h"
#include "app/core/text/utf8_codec.h"

#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace cli_io {
namespace {

// Moves bytes between the program and its standard streams, and turns failures into messages and
// exit statuses. Output goes through writeAll, which repeats short writes; text passes through
// writeText first, to be encoded in pieces. Input is mapped when it is a regular file and
// otherwise read to its end, and StdinBytes owns whichever memory results, so a view of it must
// not outlive that object.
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
        // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
        p += written;
        left -= written;
    }
    return true;
}

bool writeText(int fd, QStringView text)
{
    constexpr qsizetype kChunk = 1 << 20;
    while (!text.isEmpty()) {
        qsizetype take = std::min(kChunk, text.size());
        // Never split a surrogate pair between two pieces.
        if (take < text.size() && text::isHighSurrogate(text[take - 1].unicode()))
            --take;
        if (!writeAll(fd, text::encodeUtf8(text.first(take))))
            return false;
        // A piece has at least one unit even after the surrogate step, so the loop always
        // advances.
        text = text.sliced(take);
    }
    return true;
}

// The buffer doubles when full, so read is never asked for zero bytes; its answer of 0 would look
// like the end of input. For 70000 bytes, 65536 fill the first buffer, it grows to 131072, and the
// rest is cut off at the end.
std::optional<QByteArray> readAll(int fd)
{
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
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
    return bytes;
}

} // namespace

bool writeStdout(QByteArrayView bytes)
{
    return writeAll(STDOUT_FILENO, bytes);
}

bool writeStdout(const QString& text)
{
    return writeText(STDOUT_FILENO, text);
}

bool writeStdout(QStringView text)
{
    return writeText(STDOUT_FILENO, text);
}

bool stdoutShowsColour()
{
    return ::isatty(STDOUT_FILENO) == 1 && qEnvironmentVariable("TERM") != u"dumb";
}

int fail(const QString& message, int status)
{
    writeStderr(u"Quellor_Text: "_s + message + u'\n');
    return status;
}

int usageError(const QString& message)
{
    writeStderr(u"Quellor_Text: "_s + message +
                u"\nTry 'Quellor_Text --help' for more information.\n"_s);
    return cli_exit::usage;
}

int writeOrFail(const QString& text)
{
    if (!writeStdout(text))
        return fail(u"cannot write to standard output"_s);
    return cli_exit::ok;
}

void writeStderr(const QString& text)
{
    writeText(STDERR_FILENO, text);
}

// Moving a QByteArray hands over its buffer, so the view stays valid. Clearing the other's mapping
// keeps it from being unmapped twice.
StdinBytes::StdinBytes(StdinBytes&& other) noexcept
    : m_read(std::move(other.m_read))
    , m_mapped(std::exchange(other.m_mapped, nullptr))
    , m_mappedLength(std::exchange(other.m_mappedLength, 0))
    , m_view(std::exchange(other.m_view, QByteArrayView()))
{
}

StdinBytes& StdinBytes::operator=(StdinBytes&& other) noexcept
{
    if (this != &other) {
        release();
        m_read = std::move(other.m_read);
        m_mapped = std::exchange(other.m_mapped, nullptr);
        m_mappedLength = std::exchange(other.m_mappedLength, 0);
        m_view = std::exchange(other.m_view, QByteArrayView());
    }
    return *this;
}

// Unmapping needs the full mapped length, which can exceed the view's. The fields are reset
// because the destructor calls this again.
void StdinBytes::release()
{
    if (m_mapped)
        ::munmap(m_mapped, m_mappedLength);
    m_mapped = nullptr;
    m_mappedLength = 0;
    m_read = QByteArray();
    m_view = QByteArrayView();
}

std::optional<StdinBytes> readStdinBytes()
{
    StdinBytes input;
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        // Part of the file may have been consumed already. With 100 bytes and offset 30, the view
        // covers the last 70; the mapping still starts at 0, as mmap needs a page-aligned offset.
        const off_t offset = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        if (offset >= 0 && offset < info.st_size) {
            const size_t length = size_t(info.st_size);
            void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
            if (mapped != MAP_FAILED) {
                ::madvise(mapped, length, MADV_SEQUENTIAL);
                input.m_mapped = mapped;
                input.m_mappedLength = length;
                input.m_view = QByteArrayView(static_cast<const char*>(mapped) + offset,
                                              qsizetype(length - size_t(offset)));
                return input;
            }
        }
    }
    // Also reached when seeking or mapping fails, or the offset is at the end.
    std::optional<QByteArray> bytes = readAll(STDIN_FILENO);
    if (!bytes)
        return std::nullopt;
    input.m_read = *std::move(bytes);
    input.m_view = input.m_read;
    return input;
}

std::variant<QString, InputError> readStdinText()
{
    std::optional<StdinBytes> bytes = readStdinBytes();
    if (!bytes)
        return InputError::unreadable;
    std::optional<QString> text = text::decodeUtf8Strict(bytes->view());
    if (!text)
        return InputError::notUtf8;
    return *std::move(text);
}

} // namespace cli_io
