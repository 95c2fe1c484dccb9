// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/gemini_client.h"

#include "halvark_core/ai/chat/json_fields.h"
#include "halvark_core/ai/chat/provider_error.h"
#include "halvark_core/ai/chat/sse_stream_decoder.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Speaks Gemini's streaming protocol: the client posts the prompt, and the decoder reads each
// event as a chunk with text parts, a finish reason and token counts. The key travels in a header
// that both chat and listing requests get. listModels follows page tokens until none is left, then
// sorts each model into kinds by its name and by the methods it offers.
class GeminiDecoder : public SseStreamDecoder {

private:
    void handle(QByteArrayView, QByteArrayView data, ChatStream& stream) override
    {
        // No value means there is nothing to decode in this event. The stream is passed along so
        // that a problem can be reported on it.
        const std::optional<QJsonObject> chunk = json_fields::answerChunk(data, stream);
        if (!chunk)
            return;
        const QJsonArray candidates = chunk->value(u"candidates").toArray();
        // A blocked prompt comes back without candidates, the reason sitting in promptFeedback. An
        // empty list without a reason is no error: the chunk may still carry usage, read below.
        if (candidates.isEmpty()) {
            const QString blocked =
                json_fields::object(*chunk, u"promptFeedback").value(u"blockReason").toString();
            if (!blocked.isEmpty()) {
                stream.fail(u"The provider refused the request ("_s + blocked + u")"_s);
                return;
            }
        } else {
            // The request does not ask for several candidates, so only the first is read.
            const QJsonObject candidate = candidates.first().toObject();
            for (const QJsonValue& part :
                 json_fields::object(candidate, u"content").value(u"parts").toArray()) {
                const QJsonObject p = part.toObject();
                // Parts marked as thought are the model's reasoning and stay out of the answer. A
                // part without text adds an empty string, which changes nothing.
                if (!p.value(u"thought").toBool())
                    stream.appendDelta(p.value(u"text").toString());
            }
            // Noted without returning, because the same chunk can also hold the token counts.
            if (candidate.value(u"finishReason").isString())
                noteFinishReason(candidate.value(u"finishReason").toString(), true);
        }
        const QJsonValue usage = chunk->value(u"usageMetadata");
        if (usage.isObject()) {
            // Thinking tokens are billed as output but counted apart.
            const QJsonObject u = usage.toObject();
            // Input first, then output, in the order of ChatUsage's fields. With 120 candidate and
            // 300 thought tokens the output is 420. A later chunk's report replaces this one.
            stream.reportUsage({json_fields::integer(u, u"promptTokenCount"),
                                json_fields::integer(u, u"candidatesTokenCount") +
                                    json_fields::integer(u, u"thoughtsTokenCount")});
        }
    }
};

} // namespace

GeminiClient::GeminiClient(QString baseUrl, std::optional<QString> apiKey)
    : HttpChatClient(std::move(baseUrl), std::move(apiKey))
{
}

void GeminiClient::addHeaders(QNetworkRequest& request) const
{
    // In a header, not the query string, so the key stays out of URLs and logs.
    if (m_apiKey)
        request.setRawHeader("x-goog-api-key", m_apiKey->toUtf8());
}

ChatStream* GeminiClient::streamChat(const ChatRequest& request)
{
    QJsonObject body{{u"contents"_s,
                      QJsonArray{QJsonObject{
                          {u"role"_s, u"user"_s},
                          {u"parts"_s, QJsonArray{QJsonObject{{u"text"_s, request.userText}}}}}}}};
    // The system prompt has a field of its own beside `contents` and is left out when unset.
    if (request.systemPrompt)
        body.insert(
            u"systemInstruction"_s,
            QJsonObject{{u"parts"_s, QJsonArray{QJsonObject{{u"text"_s, *request.systemPrompt}}}}});
    // The model name becomes part of the path, so a character such as '?' is encoded (%3F) and
    // cannot start the query early.
    const QString model = QString::fromUtf8(QUrl::toPercentEncoding(request.model, "-._~"));
    // No stream exists yet, so postStream creates the one returned here.
    return postStream(u"/models/"_s + model + u":streamGenerateContent?alt=sse"_s, body,
                      std::make_unique<GeminiDecoder>());
}

QFuture<QList<ListedModel>> GeminiClient::listModels()
{
    // An absent or empty token marks the last page. The token goes back percent-encoded, as it may
    // hold characters with a meaning in a query.
    const auto next = [](const QJsonDocument& page) -> std::optional<QString> {
        const QString token = page.object().value(u"nextPageToken").toString();
        if (token.isEmpty())
            return std::nullopt;
        return u"/models?pageSize=1000&pageToken="_s +
               QString::fromUtf8(QUrl::toPercentEncoding(token));
    };
    return getPages(u"/models?pageSize=1000"_s, next).then([](const QList<QJsonDocument>& pages) {
        QList<ListedModel> models;
        for (const QJsonDocument& document : pages) {
            for (const QJsonValue& value : document.object().value(u"models").toArray()) {
                const QJsonObject entry = value.toObject();
                const QString id = entry.value(u"name").toString();
                QSet<QString> kinds;
                const QJsonArray methods = entry.value(u"supportedGenerationMethods").toArray();
                // Image, speech and embedding models also offer generateContent but answer
                // with something other than text.
                const QString lower = id.toLower();
                // The order matters: names are tested before methods, so "gemini-2.5-flash-image"
                // becomes "image" although it offers generateContent. Only a model that no name
                // test caught can become "chat".
                if (lower.contains(u"image"))
                    kinds.insert(u"image"_s);
                else if (lower.contains(u"tts") || lower.contains(u"veo") ||
                         lower.contains(u"imagen"))
                    kinds.insert(u"media"_s);
                else if (lower.contains(u"embedding"))
                    kinds.insert(u"embedding"_s);
                else if (methods.contains(u"generateContent"_s))
                    kinds.insert(u"chat"_s);
                // Not part of the chain above: a model can get "media" on top of another kind. One
                // that matches nothing is still listed, with no kinds.
                if (methods.contains(u"predict"_s) || methods.contains(u"predictLongRunning"_s))
                    kinds.insert(u"media"_s);
                // Anything but a string leaves the display name unset, so a model without a name
                // differs from one whose name is empty.
                const QJsonValue name = entry.value(u"displayName");
                models.append(
                    {id, kinds,
                     name.isString() ? std::optional<QString>(name.toString()) : std::nullopt,
                     entry});
            }
        }
        return models;
    });
}

std::unique_ptr<StreamDecoder> GeminiClient::makeDecoder()
{
    return std::make_unique<GeminiDecoder>();
}
