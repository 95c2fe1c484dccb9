// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/anthropic_client.h"

#include "halvark_core/ai/chat/json_fields.h"
#include "halvark_core/ai/chat/provider_error.h"
#include "halvark_core/ai/chat/sse_stream_decoder.h"

#include <QMutex>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

class AnthropicDecoder : public SseStreamDecoder {
private:
    void handle(QByteArrayView eventName, QByteArrayView eventData, ChatStream& stream) override
    {
        const struct {
            QString name;
            QByteArray data;
        } event{QString::fromUtf8(eventName), eventData.toByteArray()};
        const std::optional<QJsonObject> data = json_fields::objectOf(event.data);
        const QString type =
            event.name.isEmpty() && data ? data->value(u"type").toString() : event.name;
        if (type == u"error") {
            stream.fail(providerMessage(event.data));
            return;
        }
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
            m_usage.inputTokens = json_fields::integer(usage, u"input_tokens") +
                                  json_fields::integer(usage, u"cache_creation_input_tokens") +
                                  json_fields::integer(usage, u"cache_read_input_tokens");
            m_usage.outputTokens = json_fields::integer(usage, u"output_tokens");
            stream.reportUsage(m_usage);
        } else if (type == u"content_block_delta") {
            const QJsonObject delta = json_fields::object(*data, u"delta");
            if (delta.value(u"type").toString() == u"text_delta")
                stream.appendDelta(delta.value(u"text").toString());
        } else if (type == u"message_delta") {
            const QJsonValue reason = json_fields::object(*data, u"delta").value(u"stop_reason");
            if (reason.isString())
                noteFinishReason(reason.toString());
            // Counts here are cumulative: they replace, never add.
            const QJsonObject usage = json_fields::object(*data, u"usage");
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

    ChatUsage m_usage;
};

// Output caps learnt from listings: base URL + model id -> max_tokens.
QHash<QString, int>& knownCaps()
{
    static QHash<QString, int> caps;
    return caps;
}

QMutex& capsMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

AnthropicClient::AnthropicClient(QString baseUrl, std::optional<QString> apiKey)
    : HttpChatClient(std::move(baseUrl), std::move(apiKey))
{
}

void AnthropicClient::addHeaders(QNetworkRequest& request) const
{
    if (m_apiKey)
        request.setRawHeader("x-api-key", m_apiKey->toUtf8());
    request.setRawHeader("anthropic-version", "2023-06-01");
}

void AnthropicClient::start(const ChatRequest& request, int maxTokens, ChatStream* stream)
{
    QJsonObject body{{u"model"_s, request.model},
                     {u"max_tokens"_s, maxTokens},
                     {u"messages"_s, QJsonArray{QJsonObject{{u"role"_s, u"user"_s},
                                                            {u"content"_s, request.userText}}}},
                     {u"stream"_s, true}};
    if (request.systemPrompt)
        body.insert(u"system"_s, *request.systemPrompt);
    postStream(u"/messages"_s, body, std::make_unique<AnthropicDecoder>(), stream);
}

ChatStream* AnthropicClient::streamChat(const ChatRequest& request)
{
    const QString capKey = m_baseUrl + u'|' + request.model;
    std::optional<int> cap;
    {
        const QMutexLocker lock(&capsMutex());
        if (const auto found = knownCaps().constFind(capKey); found != knownCaps().constEnd())
            cap = *found;
    }
    auto* stream = new ChatStream;
    if (cap) {
        start(request, *cap, stream);
        return stream;
    }
    // The cap comes from the listing once; a failed listing falls back to a safe value.
    QPointer<ChatStream> guard(stream);
    const std::weak_ptr<int> client = m_alive;
    listModels().then(stream,
                      [this, client, request, capKey, guard](QFuture<QList<ListedModel>> done) {
                          int maxTokens = kFallbackMaxTokens;
                          try {
                              for (const ListedModel& model : done.result()) {
                                  const int modelCap = model.extra.value(u"max_tokens").toInt();
                                  if (model.id == request.model && modelCap > 0)
                                      maxTokens = modelCap;
                              }
                              const QMutexLocker lock(&capsMutex());
                              knownCaps().insert(capKey, maxTokens);
                          } catch (const ChatError&) {
                          }
                          if (!guard)
                              return;
                          if (client.expired())
                              guard->fail(u"The request was cancelled"_s);
                          else
                              start(request, maxTokens, guard);
                      });
    return stream;
}

QFuture<QList<ListedModel>> AnthropicClient::listModels()
{
    const auto next = [](const QJsonDocument& page) -> std::optional<QString> {
        const QString last = page.object().value(u"last_id").toString();
        if (!page.object().value(u"has_more").toBool() || last.isEmpty())
            return std::nullopt;
        return u"/models?limit=1000&after_id="_s + QString::fromUtf8(QUrl::toPercentEncoding(last));
    };
    return getPages(u"/models?limit=1000"_s, next).then([](const QList<QJsonDocument>& pages) {
        QList<ListedModel> models;
        for (const QJsonDocument& page : pages) {
            for (const QJsonValue& value : page.object().value(u"data").toArray()) {
                const QJsonObject entry = value.toObject();
                const QJsonValue name = entry.value(u"display_name");
                models.append(
                    {entry.value(u"id").toString(),
                     {u"chat"_s},
                     name.isString() ? std::optional<QString>(name.toString()) : std::nullopt,
                     entry});
            }
        }
        return models;
    });
}

std::unique_ptr<StreamDecoder> AnthropicClient::makeDecoder()
{
    return std::make_unique<AnthropicDecoder>();
}
