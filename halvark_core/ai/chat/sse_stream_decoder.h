#pragma once

#include "halvark_core/ai/chat/http_chat_client.h"
#include "halvark_core/ai/chat/sse_parser.h"

// The framing every SSE protocol shares: complete events go to handle(); a stream that
// closes without the protocol's own end is cut short unless atEnd() decides otherwise.
class SseStreamDecoder : public StreamDecoder {
public:
    void feed(QByteArrayView bytes, ChatStream& stream) override
    {
        for (const SseParser::Event& event : m_sse.feed(bytes)) {
            handle(event, stream);
            if (stream.isEnded())
                return;
        }
        if (m_sse.overflowed())
            stream.fail(tooLargeText());
    }

    void end(ChatStream& stream) override
    {
        if (const auto last = m_sse.finish())
            handle(*last, stream);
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
    virtual void handle(const SseParser::Event& event, ChatStream& stream) = 0;
    virtual void atEnd(ChatStream& stream) { stream.fail(truncatedText()); }

private:
    SseParser m_sse;
};
