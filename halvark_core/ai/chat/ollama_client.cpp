// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/ollama_client.h"

#include "halvark_core/ai/chat/finish_reason.h"
#include "halvark_core/ai/chat/json_fields.h"
#include "halvark_core/ai/chat/provider_error.h"
#include "halvark_core/ai/chat/sse_stream_decoder.h"

using namespace Qt::StringLiterals;

namespace {

// Talks to a server whose answer is one JSON object per line. Request bodies go out through
// postStream(), and the decoder given with them cuts the arriving bytes into lines, adds each
// line's text to the stream and ends it at the object marked done. A connection that closes
// without such an object is a failure, even if text has come in. Model listings take a separate
// path and are turned into names and kinds once the JSON is there.
class OllamaDecoder : public StreamDecoder {
public:
    void feed(QByteArrayView bytes, ChatStream& stream) override
    {
        for (const QByteArray& line : m_lines.feed(bytes)) {
            handle(line, stream);
            if (stream.isEnded())
                return;
        }
        // Tested after the loop, so the complete lines of this piece are handled before the stream
        // fails.
        if (m_lines.overflowed())
            stream.fail(SseStreamDecoder::tooLargeText());
    }

    void end(ChatStream& stream) override
    {
        // The final object may come without a line break, so what the splitter still holds is
        // handled before the answer is judged cut off.
        const QByteArray last = m_lines.finish();
        if (!last.isEmpty())
            handle(last, stream);
        if (!stream.isEnded())
            stream.fail(SseStreamDecoder::truncatedText());
    }

private:
    void handle(const QByteArray& line, ChatStream& stream)
    {
        const std::optional<QJsonObject> chunk = json_fields::answerChunk(line, stream);
        if (!chunk)
            return;
        stream.appendDelta(json_fields::object(*chunk, u"message").value(u"content").toString());
        if (chunk->value(u"done").toBool()) {
            // Usage is reported before the stream is ended by either branch below.
            stream.reportUsage({json_fields::integer(*chunk, u"prompt_eval_count"),
                                json_fields::integer(*chunk, u"eval_count")});
            if (const auto problem =
                    finish_reason::problem(chunk->value(u"done_reason").toString()))
                stream.stopIncomplete(*problem);
            else
                stream.finish();
        }
    }

    LineSplitter m_lines;
};

} // namespace

OllamaClient::OllamaClient(QString baseUrl)
    : HttpChatClient(std::move(baseUrl), std::nullopt)
{
}

void OllamaClient::addHeaders(QNetworkRequest&) const {}

ChatStream* OllamaClient::streamChat(const ChatRequest& request)
{
    QJsonArray messages;
    if (request.systemPrompt)
        messages.append(
            QJsonObject{{u"role"_s, u"system"_s}, {u"content"_s, *request.systemPrompt}});
    messages.append(QJsonObject{{u"role"_s, u"user"_s}, {u"content"_s, request.userText}});
    const QJsonObject body{
        {u"model"_s, request.model}, {u"messages"_s, messages}, {u"stream"_s, true}};
    return postStream(u"/api/chat"_s, body, std::make_unique<OllamaDecoder>());
}

QFuture<QList<ListedModel>> OllamaClient::listModels()
{
    // The continuation captures nothing, so it does not depend on the client still existing.
    return getJson(u"/api/tags"_s).then([](const QJsonDocument& document) {
        QList<ListedModel> models;
        for (const QJsonValue& value : document.object().value(u"models").toArray()) {
            const QJsonObject entry = value.toObject();
            const QJsonArray capabilities = entry.value(u"capabilities").toArray();
            QSet<QString> kinds;
            // Older servers list no capabilities: everything they serve is a chat model.
            if (capabilities.isEmpty() || capabilities.contains(u"completion"_s))
                kinds.insert(u"chat"_s);
            // Kinds add up, so a model can have several; one that lists only other capabilities
            // gets an empty set.
            if (capabilities.contains(u"embedding"_s))
                kinds.insert(u"embedding"_s);
            if (capabilities.contains(u"image"_s))
                kinds.insert(u"image"_s);
            models.append({entry.value(u"name").toString(), kinds, std::nullopt, entry});
        }
        return models;
    });
}

std::unique_ptr<StreamDecoder> OllamaClient::makeDecoder()
{
    return std::make_unique<OllamaDecoder>();
}
