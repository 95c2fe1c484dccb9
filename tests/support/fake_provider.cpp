// SPDX-License-Identifier: MIT
#include "tests/support/fake_provider.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

// Compact output holds no line breaks. The stream formats below end a record at a newline, so
// indented JSON would be cut into pieces.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Whatever key the request carried, in any provider's header.
QString sentKey(const LoopbackHttpServer::Request& request)
{
    // Joining the three works because a request normally carries just one of them, the absent ones
    // adding nothing.
    QByteArray key = request.headers.value("authorization") + request.headers.value("x-api-key") +
                     request.headers.value("x-goog-api-key");
    // 7 is the length of "Bearer " with its space, which leaves the bare key.
    if (key.startsWith("Bearer "))
        key.remove(0, 7);
    return QString::fromUtf8(key);
}

// Builds one server-sent event with CRLF line ends; the blank line closes it. Without a name the
// "event:" line is left out.
QByteArray sse(const QJsonObject& object, const QByteArray& eventName = {})
{
    QByteArray out;
    if (!eventName.isEmpty())
        out += "event: " + eventName + "\r\n";
    return out + "data: " + json(object) + "\r\n\r\n";
}

// One chunk per delta, between an opening role chunk and the closing chunks. These events end in
// bare LF, unlike those from sse().
QByteArray openAiBody(const QStringList& deltas, const std::optional<FakeProvider::Usage>& usage,
                      bool withEnd, const QString& stopReason)
{
    // A line starting with a colon is a comment in server-sent events, so a reader has to skip it
    // rather than parse it as JSON.
    QByteArray out = ": OPENROUTER PROCESSING\n\n";
    const QJsonObject base{{u"id"_s, u"chatcmpl-1"_s}, {u"object"_s, u"chat.completion.chunk"_s}};
    auto chunk = [&](const QJsonObject& delta, const QJsonValue& finish) {
        QJsonObject c = base;
        c.insert(u"choices"_s,
                 QJsonArray{QJsonObject{
                     {u"index"_s, 0}, {u"delta"_s, delta}, {u"finish_reason"_s, finish}}});
        // Null in the ordinary chunks; the real counts come in a chunk of their own near the end.
        c.insert(u"usage"_s, QJsonValue::Null);
        return c;
    };
    // The opening chunk names the role and has empty content, so it adds nothing to the text.
    out += "data: " +
           json(chunk({{u"role"_s, u"assistant"_s}, {u"content"_s, u""_s}}, QJsonValue::Null)) +
           "\n\n";
    for (const QString& delta : deltas)
        out += "data: " + json(chunk({{u"content"_s, delta}}, QJsonValue::Null)) + "\n\n";
    // A cut stream has no finish reason, no usage and no [DONE], which is how a reader can tell it
    // from a complete one.
    if (!withEnd)
        return out;
    out += "data: " + json(chunk({}, stopReason.isEmpty() ? u"stop"_s : stopReason)) + "\n\n";
    if (usage) {
        QJsonObject u{{u"prompt_tokens"_s, usage->input},
                      {u"completion_tokens"_s, usage->output},
                      {u"total_tokens"_s, usage->input + usage->output + usage->reasoning}};
        if (usage->reasoning)
            u.insert(u"completion_tokens_details"_s,
                     QJsonObject{{u"reasoning_tokens"_s, usage->reasoning}});
        // The usage chunk comes after the finish reason and has an empty `choices` array, so a
        // reader must not stop at the finish reason or assume a first choice.
        QJsonObject c = base;
        c.insert(u"choices"_s, QJsonArray());
        c.insert(u"usage"_s, u);
        out += "data: " + json(c) + "\n\n";
    }
    return out + "data: [DONE]\n\n";
}

// Named events in a fixed order: message start, block start, deltas, block stop, message delta,
// message stop. Usage is split, with input tokens in the first event and output tokens near the
// end.
QByteArray anthropicBody(const QStringList& deltas, const std::optional<FakeProvider::Usage>& usage,
                         bool withEnd, const QString& stopReason)
{
    // This format has usage fields in its events either way, so a missing usage falls back to a
    // default one.
    const FakeProvider::Usage u = usage.value_or(FakeProvider::Usage{});
    // The output count of 1 is provisional; the message_delta event brings the figure that counts.
    QByteArray out =
        sse({{u"type"_s, u"message_start"_s},
             {u"message"_s, QJsonObject{{u"id"_s, u"msg_1"_s},
                                        {u"role"_s, u"assistant"_s},
                                        {u"usage"_s, QJsonObject{{u"input_tokens"_s, u.input},
                                                                 {u"output_tokens"_s, 1}}}}}},
            "message_start");
    out += sse({{u"type"_s, u"content_block_start"_s},
                {u"index"_s, 0},
                {u"content_block"_s, QJsonObject{{u"type"_s, u"text"_s}, {u"text"_s, u""_s}}}},
               "content_block_start");
    // A keep-alive between real events, to be ignored. It uses bare LF while its neighbours use
    // CRLF, so a reader must accept both within one stream.
    out += "event: ping\ndata: {\"type\": \"ping\"}\n\n";
    for (const QString& delta : deltas)
        out += sse({{u"type"_s, u"content_block_delta"_s},
                    {u"index"_s, 0},
                    {u"delta"_s, QJsonObject{{u"type"_s, u"text_delta"_s}, {u"text"_s, delta}}}},
                   "content_block_delta");
    if (!withEnd)
        return out;
    out += sse({{u"type"_s, u"content_block_stop"_s}, {u"index"_s, 0}}, "content_block_stop");
    // The stop reason and the final output count share this event; message_stop after it carries
    // neither.
    out +=
        sse({{u"type"_s, u"message_delta"_s},
             {u"delta"_s,
              QJsonObject{{u"stop_reason"_s, stopReason.isEmpty() ? u"end_turn"_s : stopReason}}},
             {u"usage"_s, QJsonObject{{u"output_tokens"_s, u.output}}}},
            "message_delta");
    return out + sse({{u"type"_s, u"message_stop"_s}}, "message_stop");
}

// This format has no closing event: the finish reason sits in the same chunk as the last piece of
// text. A cut stream therefore differs only in lacking that field.
QByteArray geminiBody(const QStringList& deltas, const std::optional<FakeProvider::Usage>& usage,
                      bool withEnd, const QString& stopReason)
{
    QByteArray out;
    for (qsizetype i = 0; i < deltas.size(); ++i) {
        QJsonObject candidate{
            {u"content"_s,
             QJsonObject{{u"parts"_s, QJsonArray{QJsonObject{{u"text"_s, deltas[i]}}}},
                         {u"role"_s, u"model"_s}}},
            {u"index"_s, 0}};
        const bool last = i + 1 == deltas.size();
        if (last && withEnd)
            candidate.insert(u"finishReason"_s, stopReason.isEmpty() ? u"STOP"_s : stopReason);
        QJsonObject chunk{{u"candidates"_s, QJsonArray{candidate}},
                          {u"modelVersion"_s, u"gemini"_s}};
        // With three deltas and an output of 12, the candidate counts run 1, 2, 12, so a reader
        // that adds them up gets 15 instead of 12. Without usage the field is absent.
        if (usage)
            // Cumulative counts in every chunk; the last one holds the totals.
            chunk.insert(u"usageMetadata"_s,
                         QJsonObject{{u"promptTokenCount"_s, usage->input},
                                     {u"candidatesTokenCount"_s, last ? usage->output : i + 1},
                                     {u"thoughtsTokenCount"_s, usage->reasoning},
                                     {u"totalTokenCount"_s,
                                      usage->input + usage->output + usage->reasoning}});
        out += "data: " + json(chunk) + "\r\n\r\n";
    }
    // With no deltas the loop writes nothing, so the end needs a chunk of its own: a candidate
    // with a finish reason and no content.
    if (deltas.isEmpty() && withEnd)
        out += "data: " +
               json({{u"candidates"_s, QJsonArray{QJsonObject{{u"finishReason"_s, u"STOP"_s}}}}}) +
               "\r\n\r\n";
    return out;
}

// One JSON object per line, without the "data:" framing of the other three.
QByteArray ollamaBody(const QStringList& deltas, const std::optional<FakeProvider::Usage>& usage,
                      bool withEnd, const QString& stopReason)
{
    QByteArray out;
    for (const QString& delta : deltas)
        out +=
            json({{u"model"_s, u"llama3.2"_s},
                  {u"message"_s, QJsonObject{{u"role"_s, u"assistant"_s}, {u"content"_s, delta}}},
                  {u"done"_s, false}}) +
            "\n";
    if (!withEnd)
        return out;
    // The closing line has empty content and `done` true; a reader that waits for it can spot a
    // cut stream.
    QJsonObject last{
        {u"model"_s, u"llama3.2"_s},
        {u"message"_s, QJsonObject{{u"role"_s, u"assistant"_s}, {u"content"_s, u""_s}}},
        {u"done"_s, true},
        {u"done_reason"_s, stopReason.isEmpty() ? u"stop"_s : stopReason}};
    // The counts sit at the top level of the closing line. Reasoning tokens have no field here and
    // are not sent.
    if (usage) {
        last.insert(u"prompt_eval_count"_s, usage->input);
        last.insert(u"eval_count"_s, usage->output);
    }
    return out + json(last) + "\n";
}

} // namespace

// Cuts by bytes, not characters, so a multi-byte UTF-8 letter or a line end may be split between
// pieces. Ten bytes at size 4 give pieces of 4, 4 and 2. `size` must be above 0, or the loop would
// not advance.
QList<QByteArray> splitEvery(const QByteArray& bytes, int size)
{
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        pieces.append(bytes.mid(at, size));
    return pieces;
}

// An empty `expectedKey` turns the key check off.
FakeProvider::FakeProvider(LoopbackHttpServer& server, Protocol protocol, QString expectedKey)
    : m_server(server)
    , m_protocol(protocol)
    , m_expectedKey(std::move(expectedKey))
{
}

// What a client is configured with. The version prefix here is also part of chatPath() and
// listingPath(), so the three must change together.
QString FakeProvider::baseUrl() const
{
    switch (m_protocol) {
    case Protocol::openAi:
    case Protocol::anthropic:
        return m_server.baseUrl() + u"/v1"_s;
    case Protocol::gemini:
        return m_server.baseUrl() + u"/v1beta"_s;
    case Protocol::ollama:
        return m_server.baseUrl();
    }
    return {};
}

// For gemini the model is part of the path, so a test has to ask for "test-model" to reach this
// route.
QByteArray FakeProvider::chatPath() const
{
    switch (m_protocol) {
    case Protocol::openAi:
        return "/v1/chat/completions";
    case Protocol::anthropic:
        return "/v1/messages";
    case Protocol::gemini:
        return "/v1beta/models/test-model:streamGenerateContent";
    case Protocol::ollama:
        return "/api/chat";
    }
    return {};
}

QByteArray FakeProvider::listingPath() const
{
    switch (m_protocol) {
    case Protocol::openAi:
    case Protocol::anthropic:
        return "/v1/models";
    case Protocol::gemini:
        return "/v1beta/models";
    case Protocol::ollama:
        return "/api/tags";
    }
    return {};
}

// Looks only in the header that belongs to the protocol: the right key sent in another provider's
// header is refused.
bool FakeProvider::keyAccepted(const LoopbackHttpServer::Request& request) const
{
    // Accepts requests without a key as well.
    if (m_expectedKey.isEmpty())
        return true;
    const QByteArray key = m_expectedKey.toUtf8();
    switch (m_protocol) {
    case Protocol::openAi:
        return request.headers.value("authorization") == "Bearer " + key;
    case Protocol::anthropic:
        return request.headers.value("x-api-key") == key;
    case Protocol::gemini:
        return request.headers.value("x-goog-api-key") == key;
    case Protocol::ollama:
        return true;
    }
    return false;
}

// Picks the body builder from the arguments alone. `withEnd` false leaves out the closing part,
// and an empty `stopReason` means the protocol's normal one.
QByteArray FakeProvider::wireBody(Protocol protocol, const QStringList& deltas,
                                  const std::optional<Usage>& usage, bool withEnd,
                                  const QString& stopReason)
{
    switch (protocol) {
    case Protocol::openAi:
        return openAiBody(deltas, usage, withEnd, stopReason);
    case Protocol::anthropic:
        return anthropicBody(deltas, usage, withEnd, stopReason);
    case Protocol::gemini:
        return geminiBody(deltas, usage, withEnd, stopReason);
    case Protocol::ollama:
        return ollamaBody(deltas, usage, withEnd, stopReason);
    }
    return {};
}

// The refusals differ in more than wording: gemini answers 400 where the others answer 401, so the
// status alone doesn't identify a bad key. The openAi message repeats the key that was sent, so it
// turns up in any error text a client passes on.
LoopbackHttpServer::Response FakeProvider::keyRejected(Protocol protocol, const QString& key)
{
    const QString echoed = u"Incorrect API key provided: "_s + key + u"."_s;
    switch (protocol) {
    case Protocol::openAi:
        return {401,
                {{"content-type", "application/json"}},
                {json({{u"error"_s, QJsonObject{{u"message"_s, echoed},
                                                {u"type"_s, u"invalid_request_error"_s},
                                                {u"code"_s, u"invalid_api_key"_s}}}})}};
    case Protocol::anthropic:
        return {
            401,
            {{"content-type", "application/json"}},
            {R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"},"request_id":"req_1"})"}};
    case Protocol::gemini:
        return {
            400,
            {{"content-type", "application/json"}},
            {R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})"}};
    // No error body for this protocol, just a bare 401. keyAccepted() doesn't refuse it, so only a
    // direct call gets here.
    case Protocol::ollama:
        break;
    }
    return {401, {}, {}};
}

// Sets what the chat route replies. The handler keeps its own copy of the answer but uses `this`
// for the key check, so the provider must still exist when a request arrives.
void FakeProvider::answer(const Answer& answer)
{
    const Protocol protocol = m_protocol;
    m_server.route("POST", chatPath(), [this, answer, protocol](const auto& request) {
        // Comes before everything else, so a wrong key gets the refusal even when the answer has
        // an error status of its own.
        if (!keyAccepted(request))
            return keyRejected(protocol, sentKey(request));
        LoopbackHttpServer::Response response;
        response.status = answer.status;
        QByteArray type = answer.contentType;
        if (type.isEmpty())
            type = protocol == Protocol::ollama ? "application/x-ndjson" : "text/event-stream";
        response.headers = {{"content-type", type}};
        // A raw body is sent as given, and `deltas`, `usage` and `ending` then don't shape its
        // content. Otherwise only a complete ending gets the closing part; dropped and stalled
        // ones stop after the last delta.
        const QByteArray body =
            answer.rawBody.value_or(wireBody(protocol, answer.deltas, answer.usage,
                                             answer.ending == Ending::complete, answer.stopReason));
        // With `pieceBytes` at 0 the whole body goes out as one piece.
        response.pieces =
            answer.pieceBytes > 0 ? splitEvery(body, answer.pieceBytes) : QList<QByteArray>{body};
        response.pauseMs = answer.pauseMs;
        response.firstByteDelayMs = answer.firstByteDelayMs;
        response.chunked = true;
        // Dropped and stalled answers have the same body; these two flags make the difference once
        // the pieces are sent.
        response.dropAfterPieces = answer.ending == Ending::dropped;
        response.stallAfterPieces = answer.ending == Ending::stalled;
        return response;
    });
}

// Sets the model list reply. The body goes out unchanged, and `status` can make the listing fail
// even though the key is accepted.
void FakeProvider::listing(const QByteArray& body, int status)
{
    m_server.route("GET", listingPath(), [this, body, status](const auto& request) {
        if (!keyAccepted(request))
            return keyRejected(m_protocol, sentKey(request));
        return LoopbackHttpServer::Response{status, {{"content-type", "application/json"}}, {body}};
    });
}

// Searches from the newest request back and takes the first POST, whatever its path, so listing
// requests made since don't hide it. No POST, or a body that isn't a JSON object, gives an empty
// object.
QJsonObject FakeProvider::lastChatBody() const
{
    for (auto it = m_server.requests().crbegin(); it != m_server.requests().crend(); ++it) {
        if (it->method == "POST")
            return QJsonDocument::fromJson(it->body).object();
    }
    return {};
}

// Same search as lastChatBody(), so both describe the same request. An empty result can mean that
// the header was missing or that there was no POST.
QByteArray FakeProvider::lastChatHeader(const QByteArray& lowerCaseName) const
{
    for (auto it = m_server.requests().crbegin(); it != m_server.requests().crend(); ++it) {
        if (it->method == "POST")
            return it->headers.value(lowerCaseName);
    }
    return {};
}

// Tells chat requests from listings by method alone and starts from the server's full record, so a
// test that counts a single step has to compare before and after.
int FakeProvider::chatRequestCount() const
{
    int count = 0;
    for (const auto& request : m_server.requests())
        count += request.method == "POST" ? 1 : 0;
    return count;
}
