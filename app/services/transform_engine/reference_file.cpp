// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/reference_file.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Reads a linked text file through POSIX calls and turns each refusal into a
// ReferenceFileException that carries the path and the problem. readBytes opens the file, tests
// its type and size and does the bounded read. The reader decodes those bytes, while the checker
// catches the exception and records it in a status. The functions that return a future run on a
// pool thread with their own copy of the arguments, and no file content is kept between calls.
QString shortMessageFor(const QString& referenceFile, ReferenceFileProblem problem)
{
    const QString name = QFileInfo(referenceFile).fileName();
    switch (problem) {
    case ReferenceFileProblem::missing:
        return u"The reference file \""_s + name +
               u"\" wasn't found — it may have been moved or deleted (expected at "_s +
               referenceFile + u")."_s;
    case ReferenceFileProblem::unreadable:
        return u"The reference file \""_s + name + u"\" couldn't be read ("_s + referenceFile +
               u")."_s +
               u" Check the file's permissions: your user must be allowed to read it and to "
               u"open its folder."_s;
    case ReferenceFileProblem::notText:
        return u"The reference file \""_s + name +
               u"\" doesn't look like a text file. Use a Markdown (.md) or plain-text (.txt) "
               u"file instead."_s;
    case ReferenceFileProblem::tooLarge:
        return u"The reference file \""_s + name + u"\" is larger than "_s +
               formatFileSize(kReferenceFileLimit) + u". Trim it or use a smaller file."_s;
    }
    // The switch has no default, so a new enumerator needs its own case; reaching this point is
    // undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

} // namespace

// The base class is initialised before the members, so the message is built from `referenceFile`
// before the move empties it.
ReferenceFileException::ReferenceFileException(QString referenceFile, ReferenceFileProblem problem)
    : MessageException(shortMessageFor(referenceFile, problem) +
                       u" Edit the transform in Settings › Transforms to relink or remove it."_s)
    , m_referenceFile(std::move(referenceFile))
    , m_problem(problem)
{
}

QString ReferenceFileException::fileName() const
{
    return QFileInfo(m_referenceFile).fileName();
}

QString ReferenceFileException::shortMessage() const
{
    return shortMessageFor(m_referenceFile, m_problem);
}

QString ReferenceFileStatus::directory() const
{
    return QFileInfo(path).path();
}

namespace {

// An open descriptor, closed on scope exit.
class FileDescriptor {
public:
    // Takes ownership of the descriptor. A negative value from a failed open is accepted and never
    // closed.
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same number twice, and by then it may belong to another file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Opens for reading without blocking: a FIFO would otherwise wait for a writer forever.
int openForReading(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

bool pathExists(const QString& path)
{
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

[[noreturn]] void failAfterError(const QString& path)
{
    // Looks at the path again, so a file deleted after the first test is reported as missing, not
    // as unreadable.
    throw ReferenceFileException(path, pathExists(path) ? ReferenceFileProblem::unreadable
                                                        : ReferenceFileProblem::missing);
}

// The file's bytes, or the problem that keeps it from being read: the part of reading
// that the check shares, so both always agree.
QByteArray readBytes(const QString& path)
{
    if (!pathExists(path))
        throw ReferenceFileException(path, ReferenceFileProblem::missing);
    const FileDescriptor fd(openForReading(path));
    struct stat info {};
    // fstat describes the file that was opened, even if the path has since come to name another
    // one.
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0)
        failAfterError(path);
    // Directories, FIFOs, sockets and devices are not files one can read as text.
    if (!S_ISREG(info.st_mode))
        throw ReferenceFileException(path, ReferenceFileProblem::unreadable);
    if (info.st_size > kReferenceFileLimit)
        throw ReferenceFileException(path, ReferenceFileProblem::tooLarge);

    // One byte beyond the limit tells a file that grew meanwhile.
    QByteArray bytes(kReferenceFileLimit + 1, Qt::Uninitialized);
    qint64 size = 0;
    // read may deliver less than asked, so the loop runs until end of file (0) or a full buffer.
    while (size < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + size, size_t(bytes.size() - size));
        if (got < 0) {
            // A signal interrupted the call before any byte arrived; the same read is tried again.
            if (errno == EINTR)
                continue;
            failAfterError(path);
        }
        if (got == 0)
            break;
        size += got;
    }
    // A file of exactly 1048576 bytes passes. One that grew after fstat fills the extra byte,
    // reaches 1048577 and is refused.
    if (size > kReferenceFileLimit)
        throw ReferenceFileException(path, ReferenceFileProblem::tooLarge);
    bytes.truncate(size);
    return bytes;
}

ReferenceFileStatus checkSync(const QString& path)
{
    ReferenceFileStatus status{path, false, 0, ReferenceFileProblem::missing};
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return status;
    status.exists = true;
    status.problem.reset();
    // Taken from stat first, so a file that is too large or may not be read still reports its
    // size. A successful read replaces it with the count of bytes read.
    if (S_ISREG(info.st_mode))
        status.sizeBytes = qint64(info.st_size);
    try {
        const QByteArray bytes = readBytes(path);
        status.sizeBytes = bytes.size();
        // The same test as in decodeReferenceBytes; the two must stay in step, or the check would
        // promise a read that then fails.
        if (bytes.contains('\0'))
            status.problem = ReferenceFileProblem::notText;
    } catch (const ReferenceFileException& e) {
        status.problem = e.problem();
        // The file may vanish between the stat above and the read, so the status goes back to
        // missing with size 0.
        status.exists = e.problem() != ReferenceFileProblem::missing;
        if (!status.exists)
            status.sizeBytes = 0;
    }
    return status;
}

} // namespace

QString decodeReferenceBytes(const QByteArray& bytes, const QString& path)
{
    if (bytes.contains('\0'))
        throw ReferenceFileException(path, ReferenceFileProblem::notText);
    QByteArrayView view(bytes);
    if (view.size() > 2 && view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    return QString::fromUtf8(view);
}

QFuture<QString> readReferenceFile(const QString& path)
{
    // An exception from either step reaches the caller through the future, not from this call.
    return QtConcurrent::run([path] { return decodeReferenceBytes(readBytes(path), path); });
}

QFuture<ReferenceFileStatus> checkReferenceFile(const QString& path)
{
    return QtConcurrent::run([path] { return checkSync(path); });
}

QFuture<void> warmUpReferenceFiles(const QStringList& paths)
{
    return QtConcurrent::run([paths] {
        for (const QString& path : paths) {
            // Closed at the end of each pass, so a long list holds one descriptor at a time.
            const FileDescriptor fd(openForReading(path));
            if (fd.get() < 0)
                continue;
            char byte = 0;
            [[maybe_unused]] const ssize_t ignored = ::read(fd.get(), &byte, 1);
        }
    });
}

QString formatFileSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + u" B"_s;
    double value = double(bytes) / 1024;
    QString unit = u" KB"_s;
    // MB is the largest unit, so 3 GiB reads "3072 MB".
    if (value >= 1024) {
        value /= 1024;
        unit = u" MB"_s;
    }
    QString number = QString::number(value, 'f', 1);
    // Whole values lose their decimal: 2048 bytes give "2.0", shown as "2 KB", while 1536 stay
    // "1.5 KB".
    if (number.endsWith(u".0"_s))
        number.chop(2);
    return number + unit;
}
