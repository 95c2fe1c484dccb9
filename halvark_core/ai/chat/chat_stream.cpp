// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/chat_stream.h"

// Collects answer text and delivers it as signals, ending once: after m_ended is set, further
// text, usage and endings are ignored. The flags for a provider's stop or refusal are set before
// fail(), so slots on failed() can read them.
void ChatStream::appendDelta(QStringView text)
{
    if (!m_ended)
        m_pending.append(text);
}

void ChatStream::flush()
{
    if (m_ended || m_pending.isEmpty())
        return;
    // Emptied before the signal, so a slot that calls back finds nothing left to send twice.
    const QString piece = std::exchange(m_pending, QString());
    emit delta(piece);
}

void ChatStream::reportUsage(const ChatUsage& usage)
{
    // A later report replaces an earlier one: providers send cumulative counts.
    if (!m_ended)
        m_usage = usage;
}

void ChatStream::finish()
{
    if (m_ended)
        return;
    // Must precede m_ended, which would make flush() drop the text.
    flush();
    m_ended = true;
    emit finished();
}

void ChatStream::stopIncomplete(const QString& message)
{
    if (m_ended)
        return;
    m_stoppedByProvider = true;
    fail(message);
}

void ChatStream::refuseAccess(const QString& message)
{
    if (m_ended)
        return;
    m_accessRefused = true;
    fail(message);
}

void ChatStream::fail(const QString& message)
{
    if (m_ended)
        return;
    flush();
    m_ended = true;
    emit failed(message);
}
