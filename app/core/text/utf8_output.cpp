// SPDX-License-Identifier: MIT
#include "app/core/text/utf8_output.h"

namespace text {

Utf8Output::Utf8Output(Utf8Sink& sink, qsizetype blockSize)
    : m_sink(sink)
    , m_block(blockSize, Qt::Uninitialized)
{
}

void Utf8Output::flushBlock()
{
    if (!m_failed && m_size > 0)
        m_failed = !m_sink.write(QByteArrayView(m_block.constData(), m_size));
    m_flushed += m_size;
    m_size = 0;
}

bool Utf8Output::flush()
{
    flushBlock();
    return !m_failed;
}

void Utf8Output::put(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return; // an empty view may have no data at all, which memcpy must not see
    if (bytes.size() > m_block.size() - m_size) {
        flushBlock();
        if (bytes.size() >= m_block.size()) {
            // Large pieces go out as they are rather than through the block.
            if (!m_failed)
                m_failed = !m_sink.write(bytes);
            m_flushed += bytes.size();
            return;
        }
    }
    std::memcpy(m_block.data() + m_size, bytes.data(), size_t(bytes.size()));
    m_size += bytes.size();
}

char* Utf8Output::reserve(qsizetype count)
{
    if (count > m_block.size() - m_size) {
        flushBlock();
        if (count > m_block.size())
            m_block.resize(count);
    }
    return m_block.data() + m_size;
}

void Utf8Output::putUtf16(QStringView text)
{
    // At most three bytes a code unit; in slices so the block stays its size.
    constexpr qsizetype kSlice = 16 * 1024;
    while (!text.isEmpty()) {
        qsizetype take = std::min(kSlice, text.size());
        // Never split a surrogate pair between two slices.
        if (take < text.size() && text[take - 1].isHighSurrogate())
            --take;
        char* end = m_encoder.appendToBuffer(reserve(take * 3), text.first(take));
        commit(end);
        text = text.sliced(take);
    }
}

} // namespace text
