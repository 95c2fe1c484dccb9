// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/anthropic_client.h"

#include "halvark_core/ai/chat/anthropic_output_caps.h"
#include "halvark_core/ai/chat/json_fields.h"
#include "halvark_core/ai/chat/provider_error.h"
#include "halvark_core/ai/chat/sse_stream_decoder.h"

#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Turns chat requests into Anthropic streaming calls and reads the events that come back.
// streamChat makes the stream first, then finds the output cap, from the listing kept on disk or
// else by fetching a new one, and start posts the body with it. Each request gets its own decoder,
// which carries the token counts from one event to the next and passes text, usage and errors to
// the stream. listModels walks the listing's pages and also writes their caps to disk, so a fetch
// made for one chat spares later ones the round trip.
class AnthropicDecoder : public SseStreamDecoder {
private:
    void handle(QByteArrayView eventName, QByteArrayView eventData, ChatStream& stream) override
    {
        const struct {
            QString name;
            QByteArray data;
        } event{QString::fromUtf8(eventName), eventData.toByteArray()};
        const std::optional<QJsonObject> data = json_fields::objectOf(event.data);
        // The event name wins; the payload's own "type" is used only when the event came without a
        // name.
        const QString type =
            event.name.isEmpty() && data ? data->value(u"type").toString() : event.name;
        // Tested before the JSON check below, so an error event whose body is not JSON still ends
        // the stream with the provider's words.
        if (type == u"error") {
            stream.fail(providerMessage(event.data));
            return;
        }
        // A nameless event without a JSON object is skipped, while a named one falls through to
        // the failure below.
        if (type == u"ping" || (!data && type.isEmpty()))
            return;
        if (!data) {
            stream.fail(u"The provider sent data that is not JSON: "_s +
                        providerMessage(event.data));
            return;
        }
        if (type == u"message_start") {
            const QJsonObject usage =
                json_fields::object(json_fields::object(*data, u"message"), u"usage");
            // Cached prompt tokens are counted apart from input_tokens, so the three are added: 10
            // plain, 200 written to the cache and 3000 read from it give 3210.
            m_usage.inputTokens = json_fields::integer(usage, u"input_tokens") +
                                  json_fields::integer(usage, u"cache_creation_input_tokens") +
                                  json_fields::integer(usage, u"cache_read_input_tokens");
            m_usage.outputTokens = json_fields::integer(usage, u"output_tokens");
            stream.reportUsage(m_usage);
        } else if (type == u"content_block_delta") {
            const QJsonObject delta = json_fields::object(*data, u"delta");
            // Other kinds of delta, such as thinking, are not part of the answer text and are
            // dropped.
            if (delta.value(u"type").toString() == u"text_delta")
                stream.appendDelta(delta.value(u"text").toString());
        } else if (type == u"message_delta") {
            // stop_reason may be null or absent; only a string is noted. It arrives before
            // message_stop, so it is known by the time complete() runs.
            const QJsonValue reason = json_fields::object(*data, u"delta").value(u"stop_reason");
            if (reason.isString())
                noteFinishReason(reason.toString());
            // Counts here are cumulative: they replace, never add.
            const QJsonObject usage = json_fields::object(*data, u"usage");
            // A field that is absent must not reset its count. After a start of 3210 in and 1 out,
            // a delta with only output_tokens 250 leaves 3210 in and 250 out.
            if (usage.value(u"output_tokens").isDouble())
                m_usage.outputTokens = json_fields::integer(usage, u"output_tokens");
            if (usage.value(u"input_tokens").isDouble())
                m_usage.inputTokens = json_fields::integer(usage, u"input_tokens") +
                                      json_fields::integer(usage, u"cache_creation_input_tokens") +
                                      json_fields::integer(usage, u"cache_read_input_tokens");
            stream.reportUsage(m_usage);
        } else if (type == u"message_stop") {
            complete(stream);
        }
    }

    // The protocol's own end is message_stop; a stream closed before it is cut short.
    void atEnd(ChatStream& stream) override { stream.fail(truncatedText()); }

    // Kept between events because reportUsage replaces the whole report: a message_delta that
    // names only the output must still carry the input count from message_start.
    ChatUsage m_usage;
};

} // namespace

AnthropicClient::AnthropicClient(QString baseUrl, std::optional<QString> apiKey)
    : HttpChatClient(std::move(baseUrl), std::move(apiKey))
{
}

void AnthropicClient::addHeaders(QNetworkRequest& request) const
{
    // Without a key the header is left out altogether. Chat posts and listing requests both pass
    // through here.
    if (m_apiKey)
        request.setRawHeader("x-api-key", m_apiKey->toUtf8());
    request.setRawHeader("anthropic-version", "2023-06-01");
}

// Sends the one user message on a stream the caller of streamChat may already hold, which is why
// the stream is passed in and not created here.
void AnthropicClient::start(const ChatRequest& request, int maxTokens, ChatStream* stream)
{
    QJsonObject body{{u"model"_s, request.model},
                     {u"max_tokens"_s, maxTokens},
                     {u"messages"_s, QJsonArray{QJsonObject{{u"role"_s, u"user"_s},
                                                            {u"content"_s, request.userText}}}},
                     {u"stream"_s, true}};
    // The system prompt is a top-level field in this protocol, not a message with its own role,
    // and is omitted when unset.
    if (request.systemPrompt)
        body.insert(u"system"_s, *request.systemPrompt);
    postStream(u"/messages"_s, body, std::make_unique<AnthropicDecoder>(), stream);
}

// Returns the stream at once on both paths. With no listing on disk the post is delayed until the
// model listing has succeeded or failed, and any failure after that reaches the caller through the
// stream.
ChatStream* AnthropicClient::streamChat(const ChatRequest& request)
{
    auto* stream = new ChatStream;
    if (const auto kept = anthropic_output_caps::Store(m_capsFile).listing(m_baseUrl, now())) {
        start(request, anthropic_output_caps::capFor(*kept, request.model), stream);
        return stream;
    }
    // The listing (which keeps its caps for the next runs) comes first; without one the
    // documented cap of the model's family stands in.
    QPointer<ChatStream> guard(stream);
    // The continuation below is tied to the stream, not to this client, so it needs its own way to
    // tell whether `this` may still be used.
    const std::weak_ptr<int> client = m_alive;
    listModels().then(stream, [this, client, request, guard](QFuture<QList<ListedModel>> done) {
        anthropic_output_caps::Caps listed;
        try {
            // result() rethrows a failed listing as ChatError. The empty catch leaves `listed`
            // empty, so capFor falls back to the documented cap and the chat still goes out.
            for (const ListedModel& model : done.result()) {
                if (const int cap = model.extra.value(u"max_tokens").toInt(); cap > 0)
                    listed.insert(model.id, cap);
            }
        } catch (const ChatError&) {
        }
        // The stream was deleted while the listing ran: nobody is left to answer.
        if (!guard)
            return;
        if (client.expired())
            guard->fail(u"The request was cancelled"_s);
        else
            start(request, anthropic_output_caps::capFor(listed, request.model), guard);
    });
    return stream;
}

QDateTime AnthropicClient::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QFuture<QList<ListedModel>> AnthropicClient::listModels()
{
    // Gives the path of the page after this one, or nothing at the end. An empty last_id also ends
    // the walk, since the next request would have no place to continue from.
    const auto next = [](const QJsonDocument& page) -> std::optional<QString> {
        const QString last = page.object().value(u"last_id").toString();
        if (!page.object().value(u"has_more").toBool() || last.isEmpty())
            return std::nullopt;
        // The id is encoded so that characters such as '&' cannot split the query.
        return u"/models?limit=1000&after_id="_s + QString::fromUtf8(QUrl::toPercentEncoding(last));
    };
    // Copies for the continuation, which does not touch `this` and so can complete after the
    // client is gone.
    const QString server = m_baseUrl;
    const QString capsFile = m_capsFile;
    // Taken before the first request, so the week on disk counts from the start of the fetch.
    const QDateTime listedAt = now();
    return getPages(u"/models?limit=1000"_s, next).then([=](const QList<QJsonDocument>& pages) {
        QList<ListedModel> models;
        anthropic_output_caps::Caps caps;
        for (const QJsonDocument& page : pages) {
            for (const QJsonValue& value : page.object().value(u"data").toArray()) {
                const QJsonObject entry = value.toObject();
                const QJsonValue name = entry.value(u"display_name");
                models.append(
                    {entry.value(u"id").toString(),
                     {u"chat"_s},
                     name.isString() ? std::optional<QString>(name.toString()) : std::nullopt,
                     entry});
                // An entry without a positive cap is still listed, but leaves no cap behind;
                // capFor then uses the documented one.
                if (const int cap = entry.value(u"max_tokens").toInt(); cap > 0)
                    caps.insert(models.back().id, cap);
            }
        }
        // Every listing, a run's or the settings', refreshes the caps kept on disk.
        anthropic_output_caps::Store(capsFile).remember(server, caps, listedAt);
        return models;
    });
}

std::unique_ptr<StreamDecoder> AnthropicClient::makeDecoder()
{
    return std::make_unique<AnthropicDecoder>();
}
