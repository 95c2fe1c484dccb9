// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/chat/finish_reason.h"
#include "halvark_core/ai/chat/http_chat_client.h"
#include "halvark_core/ai/chat/sse_parser.h"

// The framing every SSE protocol shares: complete events go to handle(); a stream that
// closes without the protocol's own end is cut short unless atEnd() decides otherwise.
class SseStreamDecoder : public StreamDecoder {
public:
    void feed(QByteArrayView bytes, ChatStream& stream) override
    {
        bool ended = stream.isEnded();
        m_sse.feed(
            bytes,
            [&](QByteArrayView name, QByteArrayView data) {
                handle(name, data, stream);
                ended = stream.isEnded();
            },
            &ended);
        if (m_sse.overflowed() && !ended)
            stream.fail(tooLargeText());
    }

    void end(ChatStream& stream) override
    {
        if (const auto last = m_sse.finish())
            handle(last->name.toUtf8(), last->data, stream);
        if (!stream.isEnded())
            atEnd(stream);
    }

    static QString truncatedText()
    {
        return QStringLiteral("The connection closed before the answer was complete");
    }
    static QString tooLargeText()
    {
        return QStringLiteral("The provider sent a single event larger than 64 MB");
    }

protected:
    // Views valid only during the call.
    virtual void handle(QByteArrayView name, QByteArrayView data, ChatStream& stream) = 0;
    // A protocol without an end marker: whole when its last chunk said why it stopped.
    virtual void atEnd(ChatStream& stream)
    {
        if (m_sawFinishReason)
            complete(stream);
        else
            stream.fail(truncatedText());
    }

    // At the protocol's end: finished, or failed with the problem its stop reason named.
    void complete(ChatStream& stream)
    {
        if (m_problem)
            stream.stopIncomplete(*m_problem);
        else
            stream.finish();
    }

    void noteFinishReason(QStringView reason, bool onlyStopIsNormal = false)
    {
        m_sawFinishReason = true;
        if (auto problem = finish_reason::problem(reason, onlyStopIsNormal))
            m_problem = std::move(problem);
    }

    bool m_sawFinishReason = false;
    std::optional<QString> m_problem;

private:
    SseParser m_sse;
};
