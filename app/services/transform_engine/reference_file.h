// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/message_exception.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

// Reading the reference file a custom preset links: a text file of at most 1 MiB,
// read anew on every run, off the user-interface thread.

enum class ReferenceFileProblem { missing, unreadable, notText, tooLarge };

inline constexpr qint64 kReferenceFileLimit = 1024 * 1024;

// Why a reference file could not be used. Travels through QFuture as an exception.
// message() is what a failed run shows: the short message and how to fix the preset.
class ReferenceFileException : public MessageException<ReferenceFileException> {
public:
    ReferenceFileException(QString referenceFile, ReferenceFileProblem problem);

    const QString& referenceFile() const { return m_referenceFile; }
    ReferenceFileProblem problem() const { return m_problem; }
    QString fileName() const;
    QString shortMessage() const;

private:
    QString m_referenceFile;
    ReferenceFileProblem m_problem;
};

struct ReferenceFileStatus {
    QString path;
    bool exists = false;
    qint64 sizeBytes = 0; // 0 unless the path is a regular file
    // What reading the file would refuse it for right now; none when a read would succeed.
    std::optional<ReferenceFileProblem> problem;

    QString directory() const;
    friend bool operator==(const ReferenceFileStatus&, const ReferenceFileStatus&) = default;
};

// The file's text, or a ReferenceFileException.
QFuture<QString> readReferenceFile(const QString& path);
// The text of bytes already read: no NUL byte allowed, a UTF-8 byte-order mark dropped,
// malformed UTF-8 replaced with U+FFFD. Throws ReferenceFileException (notText).
QString decodeReferenceBytes(const QByteArray& bytes, const QString& path);
// Never fails. Reports the problem readReferenceFile would fail with (a folder or FIFO is
// unreadable, a binary file is not text), so a status without a problem means the next
// run can read the file.
QFuture<ReferenceFileStatus> checkReferenceFile(const QString& path);
// Opens each file and reads one byte, ignoring every failure.
QFuture<void> warmUpReferenceFiles(const QStringList& paths);
// "1023 B", "1.5 KB", "2 KB", "1 MB".
QString formatFileSize(qint64 bytes);
