// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/openai_compatible_client.h"

#include "halvark_core/ai/chat/json_fields.h"
#include "halvark_core/ai/chat/json_scanner.h"
#include "halvark_core/ai/chat/provider_error.h"
#include "halvark_core/ai/chat/sse_stream_decoder.h"

using namespace Qt::StringLiterals;

namespace {

// Reads streamed chat answers of OpenAI-style servers and sorts their model listings into kinds.
// Each event's data is first tried by a scanner that writes the text straight into the stream's
// pending delta; if anything is unusual, that text is cut off again and the same data goes through
// the full JSON parser. Both ways must take the same text, finish reason and counts from an event,
// so a change to one needs the matching change in the other. Whether usage was seen is remembered
// between events, so one decoder serves one answer.
class OpenAiDecoder : public SseStreamDecoder {
public:
    explicit OpenAiDecoder(bool addReasoning)
        : m_addReasoning(addReasoning)
    {
    }

private:
    void handle(QByteArrayView, QByteArrayView data, ChatStream& stream) override
    {
        // The end marker [DONE] is no object, so it fails at the scanner's first step and is
        // recognised in readFully().
        if (!readQuickly(data, stream))
            readFully(data.toByteArray(), stream);
    }

    // The usual chunk, read in one pass without a document. False (and nothing taken)
    // for anything else: errors, the end marker, malformed data.
    bool readQuickly(QByteArrayView data, ChatStream& stream)
    {
        // A reference into the stream: readString() appends to it directly, and the size kept
        // below marks where this event's text begins so that it can be removed.
        QString& text = stream.pendingDelta();
        const qsizetype before = text.size();
        JsonScanner json(data);
        // Held back until the whole event has been read, because the truncation in giveUp() undoes
        // only the text.
        std::optional<QString> finished;
        std::optional<ChatUsage> usage;
        std::optional<ChatUsage> timings;
        const auto giveUp = [&] {
            text.truncate(before);
            return false;
        };
        if (!json.beginObject())
            return giveUp();
        QByteArrayView key;
        while (json.nextMember(key)) {
            bool ok = true;
            // A value of another type falls through to the last branch and is skipped; a usage of
            // null, for instance, leaves the counts unset.
            if (key == "choices" && json.peek() == '[') {
                ok = readChoices(json, text, finished);
            } else if (key == "usage" && json.peek() == '{') {
                usage.emplace();
                ok = readCounts(json, *usage, false);
            } else if (key == "timings" && json.peek() == '{') {
                timings.emplace();
                ok = readCounts(json, *timings, true);
            } else if (key == "error") {
                // Text taken earlier from this event is dropped too; readFully() then reads the
                // message and fails the stream.
                return giveUp();
            } else {
                ok = json.skipValue();
            }
            if (!ok)
                return giveUp();
        }
        // nextMember() also returns false on an error, and data may follow the closing brace; both
        // end here and go to the full parser.
        if (!json.atEnd())
            return giveUp();
        if (finished)
            noteFinishReason(*finished);
        // Proper usage wins over timings: in a chunk that has both, the timings are ignored, and
        // they stay ignored in later chunks.
        if (usage) {
            stream.reportUsage(*usage);
            m_sawUsage = true;
        } else if (timings && !m_sawUsage) {
            stream.reportUsage(*timings);
        }
        return true;
    }

    // choices[0].delta.content and choices[0].finish_reason.
    static bool readChoices(JsonScanner& json, QString& text, std::optional<QString>& finished)
    {
        json.beginArray();
        int index = 0;
        while (json.nextElement()) {
            // Only the first choice is read. Later ones, and a first one that is no object, still
            // have to be skipped so that the scanner can reach the closing bracket.
            if (index++ > 0 || json.peek() != '{') {
                if (!json.skipValue())
                    return false;
                continue;
            }
            json.beginObject();
            QByteArrayView key;
            while (json.nextMember(key)) {
                bool ok = true;
                if (key == "delta" && json.peek() == '{') {
                    json.beginObject();
                    QByteArrayView field;
                    while (json.nextMember(field)) {
                        // A null content, or one of another type, adds no text. If the inner loop
                        // stops on an error, the outer one stops as well and failed() reports it
                        // at the end.
                        ok = field == "content" && json.peek() == '"' ? json.readString(text)
                                                                      : json.skipValue();
                        if (!ok)
                            return false;
                    }
                } else if (key == "finish_reason") {
                    if (json.peek() == 'n') {
                        ok = json.readNull();
                    } else if (json.peek() == '"') {
                        finished.emplace();
                        ok = json.readString(*finished);
                    } else {
                        // Some other type counts as a reason with no text, as reason.toString()
                        // gives in readFully(). The comma expression sets it only after a
                        // successful skip and then yields true.
                        ok = json.skipValue() && (finished = QString(), true);
                    }
                } else {
                    ok = json.skipValue();
                }
                if (!ok)
                    return false;
            }
        }
        return !json.failed();
    }

    // usage: prompt_tokens, completion_tokens (+ reasoning when asked); timings:
    // prompt_n + cache_n, predicted_n.
    bool readCounts(JsonScanner& json, ChatUsage& counts, bool timings) const
    {
        json.beginObject();
        QByteArrayView key;
        while (json.nextMember(key)) {
            qint64 value = 0;
            // readInteger() fails the scanner on anything that is not a number, so the type is
            // looked at first and other values are skipped.
            const bool number = json.peek() == '-' || (json.peek() >= '0' && json.peek() <= '9');
            bool ok = true;
            if (!number) {
                if (!timings && m_addReasoning && key == "completion_tokens_details" &&
                    json.peek() == '{') {
                    json.beginObject();
                    QByteArrayView detail;
                    while (json.nextMember(detail)) {
                        const bool isCount =
                            detail == "reasoning_tokens" &&
                            (json.peek() == '-' || (json.peek() >= '0' && json.peek() <= '9'));
                        // A count that cannot be read returns at once; the skip is only for the
                        // other details.
                        if (isCount && json.readInteger(value))
                            counts.outputTokens += value;
                        else if (isCount || !json.skipValue())
                            return false;
                    }
                } else {
                    ok = json.skipValue();
                }
            } else if (!json.readInteger(value)) {
                return false;
            } else if (timings) {
                // The two input parts are summed in either order: 12 and 88 give 100.
                if (key == "prompt_n" || key == "cache_n")
                    counts.inputTokens += value;
                else if (key == "predicted_n")
                    counts.outputTokens = value;
            } else if (key == "prompt_tokens") {
                counts.inputTokens = value;
            } else if (key == "completion_tokens") {
                // Added, not assigned, because the details object may come before or after this
                // member: 50 completion and 20 reasoning tokens give 70 either way.
                counts.outputTokens += value;
            }
            if (!ok)
                return false;
        }
        return !json.failed();
    }

    // Everything else, through the full parser.
    void readFully(const QByteArray& data, ChatStream& stream)
    {
        // Compared before parsing, since the marker is not JSON and answerChunk() would fail the
        // stream on it.
        if (data.trimmed() == "[DONE]") {
            complete(stream);
            return;
        }
        const std::optional<QJsonObject> chunk = json_fields::answerChunk(data, stream);
        if (!chunk)
            return;
        const QJsonArray choices = chunk->value(u"choices").toArray();
        if (!choices.isEmpty()) {
            const QJsonObject choice = choices.first().toObject();
            const QJsonValue content = json_fields::object(choice, u"delta").value(u"content");
            if (content.isString())
                stream.appendDelta(content.toString());
            const QJsonValue reason = choice.value(u"finish_reason");
            if (!reason.isNull() && !reason.isUndefined())
                noteFinishReason(reason.toString());
        }
        const QJsonValue usage = chunk->value(u"usage");
        if (usage.isObject()) {
            const QJsonObject u = usage.toObject();
            qint64 output = json_fields::integer(u, u"completion_tokens");
            if (m_addReasoning)
                output += json_fields::integer(json_fields::object(u, u"completion_tokens_details"),
                                               u"reasoning_tokens");
            stream.reportUsage({json_fields::integer(u, u"prompt_tokens"), output});
            m_sawUsage = true;
        } else if (!m_sawUsage && chunk->value(u"timings").isObject()) {
            // Older llama.cpp servers report counts only in their timings.
            const QJsonObject t = json_fields::object(*chunk, u"timings");
            stream.reportUsage(
                {json_fields::integer(t, u"prompt_n") + json_fields::integer(t, u"cache_n"),
                 json_fields::integer(t, u"predicted_n")});
        }
    }

    bool m_addReasoning;
    bool m_sawUsage = false;
};

// Kinds from the listing's declared output, else from the id (OpenAI lists no kinds).
QSet<QString> kindsOf(const QJsonObject& entry)
{
    const QJsonArray outputs =
        json_fields::object(entry, u"architecture").value(u"output_modalities").toArray();
    // A declared output list decides alone, and its kinds add up: text and image give chat and
    // image.
    if (!outputs.isEmpty()) {
        QSet<QString> kinds;
        for (const QJsonValue& output : outputs) {
            if (output.toString() == u"text")
                kinds.insert(u"chat"_s);
            else if (output.toString() == u"image")
                kinds.insert(u"image"_s);
            else
                kinds.insert(u"media"_s);
        }
        return kinds;
    }
    const QString id = entry.value(u"id").toString().toLower();
    // The first match wins, so the order of the checks counts, and an id that matches none is
    // taken as a chat model. gpt-4o-mini-tts becomes media and gpt-image-1 becomes image.
    if (id.contains(u"embed"))
        return {u"embedding"_s};
    for (const char16_t* word : {u"whisper", u"tts", u"transcribe", u"moderation", u"realtime",
                                 u"audio", u"sora", u"video"}) {
        if (id.contains(QStringView(word)))
            return {u"media"_s};
    }
    // Legacy completion models and tool-only models answer no chat request.
    for (const char16_t* word : {u"davinci", u"babbage", u"computer-use"}) {
        if (id.contains(QStringView(word)))
            return {};
    }
    for (const char16_t* word : {u"dall-e", u"gpt-image", u"chatgpt-image", u"imagine"}) {
        if (id.contains(QStringView(word)))
            return {u"image"_s};
    }
    return {u"chat"_s};
}

} // namespace

OpenAiCompatibleClient::OpenAiCompatibleClient(QString baseUrl, std::optional<QString> apiKey,
                                               Options options)
    : HttpChatClient(std::move(baseUrl), std::move(apiKey))
    , m_options(std::move(options))
{
}

void OpenAiCompatibleClient::addHeaders(QNetworkRequest& request) const
{
    // No header at all without a key: local servers reject a malformed one.
    if (m_apiKey && !m_apiKey->trimmed().isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_apiKey->toUtf8());
    // The comparison is exact, and the same name also selects the listing path in listModels().
    if (m_options.name == u"openrouter") {
        request.setRawHeader("HTTP-Referer", "https://quellor.app");
        request.setRawHeader("X-Title", "Quellor Text");
    }
}

ChatStream* OpenAiCompatibleClient::streamChat(const ChatRequest& request)
{
    QJsonArray messages;
    if (request.systemPrompt)
        messages.append(
            QJsonObject{{u"role"_s, u"system"_s}, {u"content"_s, *request.systemPrompt}});
    messages.append(QJsonObject{{u"role"_s, u"user"_s}, {u"content"_s, request.userText}});
    // In OpenAI's protocol a stream carries no usage without include_usage. With it, the counts
    // come in a late chunk whose choices are empty, which readChoices() accepts as an array with
    // no elements.
    const QJsonObject body{{u"model"_s, request.model},
                           {u"messages"_s, messages},
                           {u"stream"_s, true},
                           {u"stream_options"_s, QJsonObject{{u"include_usage"_s, true}}}};
    // Each request gets its own decoder, since the memory of seen usage must not carry over to
    // another answer.
    return postStream(u"/chat/completions"_s, body,
                      std::make_unique<OpenAiDecoder>(m_options.addReasoningTokens));
}

QFuture<QList<ListedModel>> OpenAiCompatibleClient::listModels()
{
    // OpenRouter lists text models only unless asked for every output kind.
    const QString path =
        m_options.name == u"openrouter" ? u"/models?output_modalities=all"_s : u"/models"_s;
    return getJson(path).then([](const QJsonDocument& document) {
        QList<ListedModel> models;
        for (const QJsonValue& value : document.object().value(u"data").toArray()) {
            const QJsonObject entry = value.toObject();
            const QString id = entry.value(u"id").toString();
            // A model without an id cannot be requested, so it is left out; a name that is no
            // string only leaves that field unset.
            if (id.isEmpty())
                continue;
            const QJsonValue name = entry.value(u"name");
            models.append({id, kindsOf(entry),
                           name.isString() ? std::optional<QString>(name.toString()) : std::nullopt,
                           entry});
        }
        return models;
    });
}

std::unique_ptr<StreamDecoder> OpenAiCompatibleClient::makeDecoder(bool addReasoningTokens)
{
    return std::make_unique<OpenAiDecoder>(addReasoningTokens);
}
