#include "halvark_core/ai/chat/chat_stream.h"

void ChatStream::emitDelta(const QString& text)
{
    if (!m_ended && !text.isEmpty())
        emit delta(text);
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
    m_ended = true;
    emit finished();
}

void ChatStream::fail(const QString& message)
{
    if (m_ended)
        return;
    m_ended = true;
    emit failed(message);
}
