// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringEncoder>
#include <QStringView>

#include <cstring>

namespace text {

// Where a result streamed as UTF-8 goes (standard output, a buffer in tests).
class Utf8Sink {
public:
    virtual ~Utf8Sink() = default;
    // Takes all of `bytes`, or returns false when the destination is gone.
    virtual bool write(QByteArrayView bytes) = 0;
};

// Gathers a result's many small pieces into blocks for a Utf8Sink, so a transform that
// writes line by line makes one system call per block. Once the sink has failed,
// everything else is dropped and failed() says so; a transform may stop early then.
class Utf8Output {
public:
    explicit Utf8Output(Utf8Sink& sink, qsizetype blockSize = 256 * 1024);

    Utf8Output(const Utf8Output&) = delete;
    Utf8Output& operator=(const Utf8Output&) = delete;

    void put(char c)
    {
        if (m_size == m_block.size())
            flushBlock();
        m_block.data()[m_size++] = c;
    }

    void put(QByteArrayView bytes);

    // UTF-16 in UTF-8; an unpaired surrogate becomes U+FFFD, as text::encodeUtf8 does.
    void putUtf16(QStringView text);

    // Room for `count` bytes written through the pointer, then commit(end).
    char* reserve(qsizetype count);
    void commit(char* end) { m_size = end - m_block.data(); }

    // Hands what is gathered to the sink; false once the sink has failed.
    bool flush();
    bool failed() const { return m_failed; }
    // Bytes taken so far, flushed or not.
    qint64 written() const { return m_flushed + m_size; }

private:
    void flushBlock();

    Utf8Sink& m_sink;
    QByteArray m_block;
    qsizetype m_size = 0;
    qint64 m_flushed = 0;
    bool m_failed = false;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

} // namespace text
