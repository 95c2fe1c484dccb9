// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/anthropic_client.h"
#include "halvark_core/ai/chat/anthropic_output_caps.h"
#include "halvark_core/ai/chat/chat_provider_factory.h"
#include "halvark_core/ai/chat/gemini_client.h"
#include "halvark_core/ai/chat/ollama_client.h"
#include "halvark_core/ai/chat/openai_compatible_client.h"
#include "halvark_core/ai/chat/provider_error.h"
#include "halvark_core/ai/chat/sse_parser.h"
#include "halvark_core/ai/model_catalog.h"
#include "tests/support/await_future.h"
#include "tests/support/fake_provider.h"
#include "tests/support/refused_port.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Protocol = FakeProvider::Protocol;

// Drives the chat clients of four wire protocols against a fake provider on the loopback interface
// and checks the text, usage and errors that come out. A typical test scripts an answer on the
// fake, builds a client with clientFor(), and lets collect() run the event loop until the stream
// ends and sum it up as an Outcome. Client and server share that one loop, so a test that blocks
// the thread stops both. The framing and cap tests call the parsers and lookups directly. The
// metatypes declared first let test tables hold these types.
Q_DECLARE_METATYPE(FakeProvider::Answer)
Q_DECLARE_METATYPE(std::optional<ChatUsage>)

namespace {

// Both sides use it: a fake server built with this key accepts it, and the clients send it unless
// told otherwise. The error tests search messages for it.
const QString kKey = u"sk-test-0123456789abcdef"_s;

// A summary that outlives the stream. Text, error and finished come from signals, the last two
// flags and the usage from the stream's own state once it is over.
struct Outcome {
    QString text;
    int deltas = 0;
    // Empty means the provider reported nothing, which the tests keep apart from a usage of zero.
    std::optional<ChatUsage> usage;
    // Empty unless failed() was emitted, so comparing it with a string also fails when no error
    // came at all.
    std::optional<QString> error;
    bool finished = false;
    bool stoppedByProvider = false;
    bool accessRefused = false;
};

// Runs the stream to its end on the event loop (the fake server shares it).
Outcome collect(ChatStream* stream, int timeoutMs = 15000)
{
    // The handlers below capture this local by reference, which holds because the stream is
    // deleted before the function returns.
    Outcome outcome;
    // The signals are connected after streamChat() has returned. A client therefore has to report
    // even an instant failure, such as an unset address, later from the event loop; emitted
    // earlier, it would be missed here.
    QObject::connect(stream, &ChatStream::delta, [&](const QString& piece) {
        outcome.text += piece;
        ++outcome.deltas;
    });
    QObject::connect(stream, &ChatStream::finished, [&] { outcome.finished = true; });
    QObject::connect(stream, &ChatStream::failed,
                     [&](const QString& message) { outcome.error = message; });
    QElapsedTimer clock;
    clock.start();
    // When the time runs out the loop just ends, leaving finished false and usually no error, so
    // the caller's checks fail instead of the test hanging.
    while (!stream->isEnded() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Read before the delete below, as these live in the stream.
    outcome.usage = stream->usage();
    outcome.stoppedByProvider = stream->wasStoppedByProvider();
    outcome.accessRefused = stream->wasAccessRefused();
    // Collect() takes the stream over: the caller must not touch its pointer afterwards.
    delete stream;
    return outcome;
}

std::unique_ptr<ChatClient> clientFor(Protocol protocol, const QString& baseUrl,
                                      std::optional<QString> key = kKey, bool xai = false)
{
    // The xai flag matters only for the OpenAI protocol, and the key is not passed on for Ollama.
    // A key of nullopt builds a client that has none.
    switch (protocol) {
    case Protocol::openAi:
        // The same client class serves both services; the label and the flag in the options are
        // what tells them apart.
        return std::make_unique<OpenAiCompatibleClient>(
            baseUrl, key, OpenAiCompatibleClient::Options{xai ? u"xai"_s : u"openai"_s, xai});
    case Protocol::anthropic:
        return std::make_unique<AnthropicClient>(baseUrl, key);
    case Protocol::gemini:
        return std::make_unique<GeminiClient>(baseUrl, key);
    case Protocol::ollama:
        return std::make_unique<OllamaClient>(baseUrl);
    }
    return nullptr;
}

// Model, system prompt and user text. The tests of the request body look for these exact strings.
const ChatRequest kRequest{u"test-model"_s, u"Be formal."_s, u"hi there"_s};

// Shared by the data functions of the tests that run once per protocol; those tests fetch the
// column by the name "protocol".
void addProtocols()
{
    QTest::addColumn<Protocol>("protocol");
    QTest::newRow("openai") << Protocol::openAi;
    QTest::newRow("anthropic") << Protocol::anthropic;
    QTest::newRow("gemini") << Protocol::gemini;
    QTest::newRow("ollama") << Protocol::ollama;
}

} // namespace

class TestChatClients : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sseFramingSurvivesEverySplit();
    void ndjsonLinesSurviveEverySplit();

    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row.
    void streamsAnswersAndUsage_data() { addProtocols(); }
    void streamsAnswersAndUsage();
    void countsReasoningAsOutput();
    void readsEveryOpenAiChunkShape_data();
    void readsEveryOpenAiChunkShape();
    void sendsWhatEachProtocolNeeds();
    void streamsBeforeTheAnswerEnds();

    void rejectedKeysCarryStatusAndMessageButNoKey_data() { addProtocols(); }
    void rejectedKeysCarryStatusAndMessageButNoKey();
    void brokenStreamsEndWithAClearError_data();
    void brokenStreamsEndWithAClearError();
    void answersTheProviderStoppedAreNotWhole_data();
    void answersTheProviderStoppedAreNotWhole();
    void midStreamErrorEvents_data() { addProtocols(); }
    void midStreamErrorEvents();
    void networkFailuresNameTheirKind();
    void waitsLongerForTheFirstByteThanForSilence();
    void aTenMegabyteLine();
    void deletingTheStreamAbortsTheRequest();

    void listsModelsWithKinds();
    void anthropicListingPagesAndCaps();
    void anthropicCapsForAliasesAndFamilies_data();
    void anthropicCapsForAliasesAndFamilies();
    void anthropicCapsAreKeptOnDisk();

private:
    // Deleted with the test object, together with the cache and the caps file the tests put into
    // it.
    QTemporaryDir m_home;
};

// Qt Test calls this before all the other slots, so the variable is in place before the first
// client is built.
void TestChatClients::initTestCase()
{
    // The Anthropic caps kept between runs go here, not into the user's cache.
    qputenv("XDG_CACHE_HOME", m_home.filePath(u"cache"_s).toUtf8());
}

// Feeds one body in three pieces, with the first cut at every position and the second at every
// seventh after it. The events must come out the same wherever the cuts fall, be it inside a
// character, a field name or a line end.
void TestChatClients::sseFramingSurvivesEverySplit()
{
    // All three line ends of the format are here: CR LF, LF and a lone CR. There is also a comment
    // line, a field without the space after its colon, and two data lines that become one event
    // joined by a line feed.
    const QByteArray body = ": keep-alive\r\n\r\nevent: a\r\ndata: {\"x\":\"é\"}\r\n\r\n"
                            "data: one\ndata:two\n\n"
                            "data: three\r\rdata: [DONE]"; // no final blank line
    const QList<SseParser::Event> expected{
        {u"a"_s, "{\"x\":\"é\"}"}, {{}, "one\ntwo"}, {{}, "three"}, {{}, "[DONE]"}};
    for (qsizetype first = 0; first <= body.size(); ++first) {
        // Starting at first makes the middle piece empty once for every first cut, so an empty
        // feed between two halves of a CR LF is covered as well.
        for (qsizetype second = first; second <= body.size(); second += 7) {
            SseParser parser;
            QList<SseParser::Event> events = parser.feed(QByteArrayView(body).first(first));
            events += parser.feed(QByteArrayView(body).sliced(first, second - first));
            events += parser.feed(QByteArrayView(body).sliced(second));
            // The body ends without a blank line, so its last event comes from finish() unless the
            // parser has already given it out. Without this step [DONE] would be missing.
            if (const auto last = parser.finish())
                events.append(*last);
            QCOMPARE(events.size(), expected.size());
            for (qsizetype i = 0; i < expected.size(); ++i) {
                QCOMPARE(events[i].name, expected[i].name);
                QCOMPARE(events[i].data, expected[i].data);
            }
        }
    }
}

void TestChatClients::ndjsonLinesSurviveEverySplit()
{
    // The empty line between the first two objects must be skipped, and the last object has no
    // line end. The ü is two bytes, so one of the splits falls inside it.
    const QByteArray body = "{\"a\":1}\r\n\n{\"b\":\"ü\"}\n{\"c\":3}";
    for (qsizetype split = 0; split <= body.size(); ++split) {
        LineSplitter lines;
        QList<QByteArray> out = lines.feed(QByteArrayView(body).first(split));
        out += lines.feed(QByteArrayView(body).sliced(split));
        // The end of the last line is never seen, so finish() hands over what is left: {"c":3} at
        // every split.
        out.append(lines.finish());
        QCOMPARE(out, (QList<QByteArray>{"{\"a\":1}", "{\"b\":\"ü\"}", "{\"c\":3}"}));
    }
}

// Sends a full answer and then a bare one through the same client, which also shows that nothing
// of the first answer stays behind in the second.
void TestChatClients::streamsAnswersAndUsage()
{
    QFETCH(Protocol, protocol);
    LoopbackHttpServer server;
    FakeProvider fake(server, protocol, kKey);
    // Three-byte pieces cut through multi-byte characters, CR LF pairs and JSON.
    const QStringList deltas{u"Grüße, "_s, u"wörld 👋"_s, u"\n«done»"_s};
    // The numbers are 17 input and 10 output tokens, and 3 bytes for each piece the server sends.
    fake.answer({deltas, FakeProvider::Usage{17, 10}, 3});
    auto client = clientFor(protocol, fake.baseUrl());
    const Outcome outcome = collect(client->streamChat(kRequest));
    QVERIFY2(!outcome.error, qPrintable(outcome.error.value_or(QString())));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.text, deltas.join(QString()));
    QCOMPARE(outcome.usage, (ChatUsage{17, 10}));

    // No usage reported: none, not zeros.
    fake.answer({{u"ok"_s}, std::nullopt});
    const Outcome bare = collect(client->streamChat(kRequest));
    QVERIFY(bare.finished);
    QCOMPARE(bare.text, u"ok"_s);
    // Only the OpenAI row is held to this; the others are checked for their text alone.
    if (protocol == Protocol::openAi)
        QVERIFY(!bare.usage);
}

// Checks how the output count is put together when a provider reports reasoning tokens separately
// and when it includes them already.
void TestChatClients::countsReasoningAsOutput()
{
    LoopbackHttpServer server;
    FakeProvider xai(server, Protocol::openAi, kKey);
    // 1 answer token and 290 of reasoning: with the xai flag set the client adds them up to 291.
    xai.answer({{u"1"_s}, FakeProvider::Usage{12, 1, 290}});
    auto client = clientFor(Protocol::openAi, xai.baseUrl(), kKey, true);
    QCOMPARE(collect(client->streamChat(kRequest)).usage, (ChatUsage{12, 291}));
    // OpenAI already counts reasoning inside completion_tokens.
    auto openAi = clientFor(Protocol::openAi, xai.baseUrl());
    // The very same reply read with the flag off: the output stays 1, where adding would count the
    // reasoning twice.
    QCOMPARE(collect(openAi->streamChat(kRequest)).usage, (ChatUsage{12, 1}));

    LoopbackHttpServer geminiServer;
    FakeProvider gemini(geminiServer, Protocol::gemini, kKey);
    gemini.answer({{u"low"_s, u"!"_s}, FakeProvider::Usage{20, 253, 260}});
    auto geminiClient = clientFor(Protocol::gemini, gemini.baseUrl());
    // Gemini reports the two apart as well: 253 + 260 = 513.
    QCOMPARE(collect(geminiClient->streamChat(kRequest)).usage, (ChatUsage{20, 513}));
}

// Each row is one chunk, sent as the only event before [DONE], with the text, usage and error the
// client must make of it. An empty error means the stream ends normally.
void TestChatClients::readsEveryOpenAiChunkShape_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<ChatUsage>>("usage");
    QTest::addColumn<QString>("error");
    const std::optional<ChatUsage> none;
    // The last escape pair is two halves of one character and must be joined; \/ is a plain slash
    // in JSON.
    QTest::newRow("escapes")
        << QByteArray(R"({"choices":[{"delta":{"content":"a\"b\\c\/d\n\u00e9\ud83d\ude00\t"}}]})")
        << u"a\"b\\c/d\né😀\t"_s << none << QString();
    QTest::newRow("raw UTF-8") << QByteArray(R"({"choices":[{"delta":{"content":"ü€😀"}}]})")
                               << u"ü€😀"_s << none << QString();
    QTest::newRow("white space everywhere")
        << QByteArray(" { \"choices\" : [ { \"delta\" : { \"content\" : \"x\" } , "
                      "\"finish_reason\" : null } ] } ")
        << u"x"_s << none << QString();
    QTest::newRow("null content")
        << QByteArray(R"({"choices":[{"delta":{"role":"assistant","content":null}}]})") << QString()
        << none << QString();
    // The first choice is the number 1, so it has no text. The client must neither move on to the
    // second choice nor report an error.
    QTest::newRow("only the first choice counts")
        << QByteArray(R"({"choices":[1,{"delta":{"content":"no"}}]})") << QString() << none
        << QString();
    // Braces, brackets and an escaped backslash inside skipped members must not throw the reader
    // off before it reaches "choices".
    QTest::newRow("unknown members nested deeply")
        << QByteArray(
               R"({"a":{"b":[1,{"c":"\\","d":[true,false,null,-1.5e3]}]},"choices":[{"delta":{"content":"ok","tool_calls":[{"x":{}}]},"logprobs":null}]})")
        << u"ok"_s << none << QString();
    // 1.0e1 has to be read as the whole number 10, and the unknown "cost" is passed over.
    QTest::newRow("usage written as decimals")
        << QByteArray(
               R"({"choices":[],"usage":{"prompt_tokens":1.0e1,"completion_tokens":5,"cost":0.0001}})")
        << QString() << std::optional(ChatUsage{10, 5}) << QString();
    QTest::newRow("null usage") << QByteArray(R"({"choices":[],"usage":null})") << QString() << none
                                << QString();
    // The input is prompt_n plus cache_n, 3 + 2 = 5, and the output is predicted_n, 9.
    QTest::newRow("timings when there is no usage")
        << QByteArray(
               R"({"choices":[{"delta":{},"finish_reason":"stop"}],"timings":{"prompt_n":3,"cache_n":2,"predicted_n":9}})")
        << QString() << std::optional(ChatUsage{5, 9}) << QString();
    // The content in front of the mistake must not be delivered: the text stays empty and the
    // error quotes the chunk.
    QTest::newRow("a missing comma")
        << QByteArray(R"({"choices":[{"delta":{"content":"x"} "finish_reason":null}]})")
        << QString() << none
        << u"The provider sent data that is not JSON: {\"choices\":[{\"delta\":{\"content\":\"x\"} \"finish_reason\":null}]}"_s;
    // The object itself is complete and valid, so this catches a reader that stops at its closing
    // brace.
    QTest::newRow("garbage after the object")
        << QByteArray(R"({"choices":[]} x)") << QString() << none
        << u"The provider sent data that is not JSON: {\"choices\":[]} x"_s;
    // The quick reader refuses it; the full one reads it as Qt's JSON parser does.
    QTest::newRow("an unknown escape")
        << QByteArray(R"({"choices":[{"delta":{"content":"\q"}}]})") << u"q"_s << none << QString();
    // The error wins over the content in the same chunk, so "x" is not delivered.
    QTest::newRow("an error beside choices")
        << QByteArray(
               R"({"choices":[{"delta":{"content":"x"}}],"error":{"message":"Rate limited"}})")
        << QString() << none << u"Rate limited"_s;
}

void TestChatClients::readsEveryOpenAiChunkShape()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QString, text);
    QFETCH(std::optional<ChatUsage>, usage);
    QFETCH(QString, error);
    LoopbackHttpServer server;
    FakeProvider fake(server, Protocol::openAi);
    // A body given in full replaces the one the fake would build from deltas, so the chunk arrives
    // exactly as the row wrote it.
    fake.answer(
        {{}, {}, 0, 0, FakeProvider::Ending::complete, "data: " + chunk + "\n\ndata: [DONE]\n\n"});
    auto client = clientFor(Protocol::openAi, fake.baseUrl());
    const Outcome outcome = collect(client->streamChat(kRequest));
    QCOMPARE(outcome.text, text);
    QCOMPARE(outcome.usage, usage);
    // Turning a missing error into an empty string lets one column describe both outcomes.
    QCOMPARE(outcome.error.value_or(QString()), error);
    QCOMPARE(outcome.finished, error.isEmpty());
}

// Looks at the requests, not at the answers: each block sends one chat and then reads back what
// the fake server received.
void TestChatClients::sendsWhatEachProtocolNeeds()
{
    LoopbackHttpServer server;
    FakeProvider openAi(server, Protocol::openAi);
    openAi.answer({{u"x"_s}});
    // With no key here and no system prompt in the request, the test can check that both are left
    // out altogether instead of being sent empty.
    auto client = clientFor(Protocol::openAi, openAi.baseUrl(), std::nullopt);
    QVERIFY(collect(client->streamChat({u"m"_s, std::nullopt, u"text"_s})).finished);
    QJsonObject body = openAi.lastChatBody();
    // This option asks the provider to report its usage at the end of a stream.
    QCOMPARE(body.value(u"stream_options"_s).toObject().value(u"include_usage"_s),
             QJsonValue(true));
    const QJsonArray messages = body.value(u"messages"_s).toArray();
    QCOMPARE(messages.size(), 1); // no system prompt, no system message
    QCOMPARE(messages[0].toObject().value(u"content"_s).toString(), u"text"_s);
    QVERIFY(openAi.lastChatHeader("authorization").isEmpty()); // no key, no header

    LoopbackHttpServer anthropicServer;
    FakeProvider anthropic(anthropicServer, Protocol::anthropic, kKey);
    anthropic.answer({{u"x"_s}});
    // The request needs an output limit, and the client takes it from this listing, so 64000 must
    // turn up in the chat body below.
    anthropic.listing(
        R"({"data":[{"id":"test-model","display_name":"T","max_tokens":64000}],"has_more":false})");
    auto claude = clientFor(Protocol::anthropic, anthropic.baseUrl());
    QVERIFY(collect(claude->streamChat(kRequest)).finished);
    body = anthropic.lastChatBody();
    QCOMPARE(body.value(u"system"_s).toString(), u"Be formal."_s);
    QCOMPARE(body.value(u"max_tokens"_s).toInt(), 64000);
    QCOMPARE(anthropic.lastChatHeader("anthropic-version"), "2023-06-01");

    LoopbackHttpServer geminiServer;
    FakeProvider gemini(geminiServer, Protocol::gemini, kKey);
    gemini.answer({{u"x"_s}});
    auto geminiClient = clientFor(Protocol::gemini, gemini.baseUrl());
    QVERIFY(collect(geminiClient->streamChat(kRequest)).finished);
    const QList<LoopbackHttpServer::Request>& requests = geminiServer.requests();
    // The chat is the last request the server saw; the query asks for the answer as server-sent
    // events.
    QVERIFY(requests.back().path.endsWith("?alt=sse"));
    QVERIFY(!requests.back().path.contains("key=")); // the key travels in a header only
    QCOMPARE(gemini.lastChatHeader("x-goog-api-key"), kKey.toUtf8());
    QCOMPARE(gemini.lastChatBody()
                 .value(u"systemInstruction"_s)
                 .toObject()
                 .value(u"parts"_s)
                 .toArray()[0]
                 .toObject()
                 .value(u"text"_s)
                 .toString(),
             u"Be formal."_s);
}

// Shows that text is passed on as it arrives and not held back until the response is complete.
void TestChatClients::streamsBeforeTheAnswerEnds()
{
    LoopbackHttpServer server;
    FakeProvider fake(server, Protocol::openAi);
    const QByteArray body =
        FakeProvider::wireBody(Protocol::openAi, {u"first"_s, u" second"_s}, {});
    // Stepping back 40 bytes from the word puts the cut ahead of the second text. The first event
    // has to be complete before the cut, or its delta could not arrive early.
    const qsizetype cut = body.indexOf("second") - 40;
    fake.answer({{}, {}, 0, 0, FakeProvider::Ending::complete, body});
    // Two pieces two seconds apart: the first delta must arrive while the second waits.
    server.route("POST", "/v1/chat/completions", [&](const auto&) {
        // The 2000 is the pause in milliseconds between the two pieces. This route takes the place
        // of the fake's own chat answer, which would send the body in one go.
        return LoopbackHttpServer::Response{200,
                                            {{"content-type", "text/event-stream"}},
                                            {body.left(cut), body.mid(cut)},
                                            2000,
                                            true};
    });
    auto client = clientFor(Protocol::openAi, fake.baseUrl());
    ChatStream* stream = client->streamChat(kRequest);
    QString seen;
    connect(stream, &ChatStream::delta, this, [&](const QString& piece) { seen += piece; });
    // Waits for the first delta only. The two checks after it have to run within the two-second
    // pause, while the rest of the answer is still on its way.
    QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 10000);
    QCOMPARE(seen, u"first"_s);
    QVERIFY(!stream->isEnded());
    // Collect() connects only now, so it sees just the second part. It also deletes the stream.
    QCOMPARE(collect(stream).text, u" second"_s);
}

// A refused key must give the same message for a chat and for a listing, and that message must not
// contain the key.
void TestChatClients::rejectedKeysCarryStatusAndMessageButNoKey()
{
    QFETCH(Protocol, protocol);
    if (protocol == Protocol::ollama)
        QSKIP("Ollama takes no key");
    LoopbackHttpServer server;
    // The server expects a different key from the one clientFor() sends, so it refuses every
    // request.
    FakeProvider fake(server, protocol, u"the-right-key"_s);
    fake.answer({{u"never"_s}});
    fake.listing("{}");
    auto client = clientFor(protocol, fake.baseUrl());
    const Outcome outcome = collect(client->streamChat(kRequest));
    QVERIFY(outcome.error);
    // The texts differ because each protocol words its refusal in its own way. In the OpenAI one
    // the place of the key is taken by "[API key]".
    const QString expected =
        protocol == Protocol::gemini
            ? u"The server answered with an error (400).\nAPI key not valid. Please pass a valid "
              u"API key."_s
        : protocol == Protocol::anthropic
            ? u"The server answered with an error (401).\ninvalid x-api-key"_s
            : u"The server answered with an error (401).\nIncorrect API key provided: [API key]."_s;
    QCOMPARE(*outcome.error, expected);
    QVERIFY(!outcome.error->contains(kKey));
    // 401 is a refused key; Gemini says so with a 400, which is not told apart from others.
    QCOMPARE(outcome.accessRefused, protocol != Protocol::gemini);
    QCOMPARE(outcome.text, QString());

    // The listing reports through its future, so the failure arrives as an exception and not as a
    // signal.
    try {
        awaitFuture(client->listModels());
        QFAIL("the listing should fail");
    } catch (const ChatError& error) {
        QCOMPARE(error.message(), expected);
    }
}

// Six ways to fail for each of the four protocols, then five rows for data that cannot be read as
// a stream: 29 rows in all.
void TestChatClients::brokenStreamsEndWithAClearError_data()
{
    QTest::addColumn<Protocol>("protocol");
    QTest::addColumn<FakeProvider::Answer>("answer");
    QTest::addColumn<QString>("error");
    using A = FakeProvider::Answer;
    using E = FakeProvider::Ending;
    const QString truncated = u"The connection closed before the answer was complete"_s;
    const std::pair<const char*, Protocol> protocols[] = {{"openai", Protocol::openAi},
                                                          {"anthropic", Protocol::anthropic},
                                                          {"gemini", Protocol::gemini},
                                                          {"ollama", Protocol::ollama}};
    for (const auto& [name, protocol] : protocols) {
        // The server ends the response after some text but without the protocol's closing event.
        // Without a check for that event, a partial answer would pass for a whole one.
        QTest::addRow("%s closed early", name)
            << protocol << A{{u"partial"_s}, {}, 5, 0, E::closedEarly} << truncated;
        QTest::addRow("%s dropped", name)
            << protocol << A{{u"partial"_s}, {}, 5, 0, E::dropped} << truncated;
        // A gateway's page is replaced by a short sentence, so its markup never reaches the user.
        QTest::addRow("%s html page", name)
            << protocol
            << A{{},  {},         0, 0, E::complete, "<html><body>Bad gateway</body></html>",
                 502, "text/html"}
            << u"The server answered with an error (502).\nthe server answered with an HTML page "
               u"instead of JSON"_s;
        QTest::addRow("%s plain text error", name)
            << protocol << A{{}, {}, 0, 0, E::complete, "upstream exploded\n", 500, "text/plain"}
            << u"The server answered with an error (500).\nupstream exploded"_s;
        // Even a reply with no body at all gives a second line, so the message does not end after
        // the status.
        QTest::addRow("%s empty error", name)
            << protocol << A{{}, {}, 0, 0, E::complete, "", 503}
            << u"The server answered with an error (503).\nno details"_s;
        // Of the statuses in this table, 403 is the one that must also set accessRefused.
        QTest::addRow("%s forbidden", name)
            << protocol
            << A{{}, {}, 0, 0, E::complete, R"({"error":{"message":"no access to this model"}})",
                 403}
            << u"The server answered with an error (403).\nno access to this model"_s;
    }
    // The event itself is framed correctly, and only its JSON breaks off, so the error comes from
    // the JSON reader and quotes what it was given.
    QTest::newRow("openai malformed data")
        << Protocol::openAi << A{{}, {}, 4, 0, E::complete, "data: {\"choices\":[{\"delta\":\n\n"}
        << u"The provider sent data that is not JSON: {\"choices\":[{\"delta\":"_s;
    QTest::newRow("anthropic malformed data")
        << Protocol::anthropic
        << A{{}, {}, 0, 0, E::complete, "event: content_block_delta\ndata: {oops\n\n"}
        << u"The provider sent data that is not JSON: {oops"_s;
    QTest::newRow("gemini malformed data")
        << Protocol::gemini << A{{}, {}, 0, 0, E::complete, "data: [1,\n\n"}
        << u"The provider sent data that is not JSON: [1,"_s;
    // The first line is good and the second is not, so an error in a later line must still end the
    // stream.
    QTest::newRow("ollama malformed line")
        << Protocol::ollama
        << A{{}, {}, 0, 0, E::complete, "{\"message\":{\"content\":\"a\"}}\nnot json\n"}
        << u"The provider sent data that is not JSON: not json"_s;
    // Valid JSON with status 200, but no event in it: to the client the stream ended before it
    // began, hence the same message as for a closed connection.
    QTest::newRow("openai 200 with a JSON body, not a stream")
        << Protocol::openAi
        << A{{}, {}, 0, 0, E::complete, "{\"ok\":true}", 200, "application/json"} << truncated;
}

void TestChatClients::brokenStreamsEndWithAClearError()
{
    QFETCH(Protocol, protocol);
    QFETCH(FakeProvider::Answer, answer);
    QFETCH(QString, error);
    LoopbackHttpServer server;
    FakeProvider fake(server, protocol, kKey);
    fake.answer(answer);
    auto client = clientFor(protocol, fake.baseUrl());
    const Outcome outcome = collect(client->streamChat(kRequest));
    QVERIFY(!outcome.finished);
    QVERIFY(outcome.error);
    // A reset connection may be noticed as a closed one or as a network error.
    if (answer.ending == FakeProvider::Ending::dropped && outcome.error != error)
        QVERIFY2(outcome.error->startsWith(u"The connection closed"_s) ||
                     outcome.error->startsWith(u"Network error"_s),
                 qPrintable(*outcome.error));
    else
        QCOMPARE(*outcome.error, error);
    // Holds for every row: the broken streams and the 5xx replies must not look like a refused
    // key.
    QCOMPARE(outcome.accessRefused, answer.status == 403);
}

// The status and the headers have already gone out when these errors come, so the client can find
// them only in the stream itself, after text it has delivered.
void TestChatClients::midStreamErrorEvents()
{
    QFETCH(Protocol, protocol);
    // Starts with one delivered piece; each case then appends an error in its own framing: an SSE
    // data event, a named error event, or a bare JSON line for Ollama.
    QByteArray body = FakeProvider::wireBody(protocol, {u"Hel"_s}, {}, false);
    QString expected;
    switch (protocol) {
    case Protocol::openAi:
        body += "data: {\"error\":{\"message\":\"The server had an error while processing your "
                "request. Sorry about that!\",\"type\":\"server_error\"}}\n\n";
        expected = u"The server had an error while processing your request. Sorry about that!"_s;
        break;
    case Protocol::anthropic:
        body += "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\","
                "\"message\":\"Overloaded\"}}\n\n";
        expected = u"Overloaded"_s;
        break;
    case Protocol::gemini:
        body += "data: {\"error\":{\"code\":500,\"message\":\"Internal error encountered.\"}}\n\n";
        expected = u"Internal error encountered."_s;
        break;
    case Protocol::ollama:
        body += "{\"error\":\"an error was encountered while running the model\"}\n";
        expected = u"an error was encountered while running the model"_s;
        break;
    }
    LoopbackHttpServer server;
    FakeProvider fake(server, protocol);
    fake.answer({{}, {}, 7, 0, FakeProvider::Ending::complete, body});
    auto client = clientFor(protocol, fake.baseUrl());
    const Outcome outcome = collect(client->streamChat(kRequest));
    // What came before the error stays delivered, and pieces of 7 bytes make sure that the error
    // event is cut up as well.
    QCOMPARE(outcome.text, u"Hel"_s);
    QCOMPARE(outcome.error, expected);
}

// Pairs the stop reason a provider sends with the message the user gets. The raw reason is kept in
// brackets, so two causes with the same wording can still be told apart.
void TestChatClients::answersTheProviderStoppedAreNotWhole_data()
{
    QTest::addColumn<Protocol>("protocol");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("error"); // none: a normal end
    const QString cut = u"The answer was cut off at the model's output limit"_s;
    const QString filtered = u"The provider's content filter stopped the answer"_s;
    QTest::newRow("OpenAI cut at the output limit")
        << Protocol::openAi << u"length"_s << cut + u" (length)"_s;
    QTest::newRow("OpenAI content filter")
        << Protocol::openAi << u"content_filter"_s << filtered + u" (content_filter)"_s;
    // The null string marks a normal end; the test below asks for isNull().
    QTest::newRow("OpenAI stop is whole") << Protocol::openAi << u"stop"_s << QString();
    QTest::newRow("Anthropic refusal")
        << Protocol::anthropic << u"refusal"_s << u"The model refused to answer (refusal)"_s;
    QTest::newRow("Anthropic cut at max_tokens")
        << Protocol::anthropic << u"max_tokens"_s << cut + u" (max_tokens)"_s;
    QTest::newRow("Anthropic stop sequence is whole")
        << Protocol::anthropic << u"stop_sequence"_s << QString();
    QTest::newRow("Gemini recitation")
        << Protocol::gemini << u"RECITATION"_s
        << u"The provider stopped the answer because it recited a known source (RECITATION)"_s;
    QTest::newRow("Gemini cut at MAX_TOKENS")
        << Protocol::gemini << u"MAX_TOKENS"_s << cut + u" (MAX_TOKENS)"_s;
    QTest::newRow("Gemini safety") << Protocol::gemini << u"SAFETY"_s << filtered + u" (SAFETY)"_s;
    // A reason without wording of its own counts as an early stop, not as a whole answer.
    QTest::newRow("Gemini names every other end too")
        << Protocol::gemini << u"LANGUAGE"_s
        << u"The provider stopped the answer early (LANGUAGE)"_s;
    QTest::newRow("Ollama cut at the length")
        << Protocol::ollama << u"length"_s << cut + u" (length)"_s;
}

void TestChatClients::answersTheProviderStoppedAreNotWhole()
{
    QFETCH(Protocol, protocol);
    QFETCH(QString, reason);
    QFETCH(QString, error);
    LoopbackHttpServer server;
    FakeProvider fake(server, protocol);
    FakeProvider::Answer answer{{u"Par"_s, u"tial"_s}, FakeProvider::Usage{12, 34}};
    // Set on its own because the list above fills only the first two fields.
    answer.stopReason = reason;
    fake.answer(answer);
    auto client = clientFor(protocol, fake.baseUrl());
    const Outcome outcome = collect(client->streamChat(kRequest));
    // The text so far stays delivered, and the usage the provider bills is kept.
    QCOMPARE(outcome.text, u"Partial"_s);
    QCOMPARE(outcome.usage, (ChatUsage{12, 34}));
    if (error.isNull()) {
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.stoppedByProvider);
    } else {
        QVERIFY(!outcome.finished);
        QCOMPARE(outcome.error, error);
        // Tells an answer ended by the provider from one lost to the connection, though both
        // arrive as failed().
        QVERIFY(outcome.stoppedByProvider);
    }
}

// Goes through the ways a request can fail without a usable reply: refused, not found, no address,
// a bad address, TLS against plain HTTP, and silence in the middle of an answer.
void TestChatClients::networkFailuresNameTheirKind()
{
    // A port with nobody listening.
    const RefusedPort refusing;
    QVERIFY(refusing.port() != 0);
    const quint16 closedPort = refusing.port();
    auto refused = clientFor(Protocol::openAi, u"http://127.0.0.1:%1/v1"_s.arg(closedPort));
    const Outcome refusedOutcome = collect(refused->streamChat(kRequest));
    QCOMPARE(refusedOutcome.error,
             u"Connection refused by 127.0.0.1:%1: nothing is listening there"_s.arg(closedPort));
    // Asked directly, since a real lookup would depend on the name servers of the machine running
    // the test.
    QCOMPARE(networkFailureText(QNetworkReply::HostNotFoundError, u"Host nowhere not found"_s,
                                QUrl(u"http://nowhere/v1"_s)),
             u"Failed host lookup: no server named nowhere was found"_s);

    // No address, or one without its scheme: said before anything is sent.
    const Outcome unset = collect(clientFor(Protocol::openAi, u" "_s)->streamChat(kRequest));
    // A single space counts as no address, so the text must be trimmed before it is judged.
    QCOMPARE(unset.error, u"The server address is not set: enter it in Settings › AI Models (on "
                          u"the command line, --base-url)"_s);
    // QUrl reads "localhost" as the scheme of this address, so checking for a missing scheme would
    // not catch it; the scheme has to be http or https.
    auto schemeless = clientFor(Protocol::openAi, u"localhost:1234/v1"_s);
    const QString notWeb = u"The server address \"localhost:1234/v1\" is not a web address: it "
                           u"must start with http:// or https://"_s;
    QCOMPARE(collect(schemeless->streamChat(kRequest)).error, notWeb);
    try {
        // The address is checked for listings too, with the same words.
        awaitFuture(schemeless->listModels());
        QFAIL("the listing should fail");
    } catch (const ChatError& error) {
        QCOMPARE(error.message(), notWeb);
    }

    // TLS spoken to a server that answers in plain HTTP.
    QTcpServer plain;
    // Port 0 lets the system choose a free one, read back with serverPort() below.
    QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
    connect(&plain, &QTcpServer::newConnection, this, [&plain] {
        QTcpSocket* socket = plain.nextPendingConnection();
        // Written as soon as the client connects, so the client finds plain text where it expects
        // the server's part of the handshake.
        socket->write("HTTP/1.1 400 Bad Request\r\ncontent-length: 0\r\n\r\n");
        socket->disconnectFromHost();
    });
    auto tls = clientFor(Protocol::openAi, u"https://127.0.0.1:%1/v1"_s.arg(plain.serverPort()));
    const Outcome tlsOutcome = collect(tls->streamChat(kRequest));
    QVERIFY(tlsOutcome.error);
    // Only "TLS" is looked for, because the rest of the message can depend on the TLS library in
    // use.
    QVERIFY2(tlsOutcome.error->contains(u"TLS"_s), qPrintable(*tlsOutcome.error));

    // A server that stops sending mid-answer and keeps the connection open.
    LoopbackHttpServer server;
    FakeProvider fake(server, Protocol::openAi);
    // 600 milliseconds come back as "0.6 seconds" in the message; the default of two minutes would
    // outlast collect().
    qputenv("QUELLOR_AI_STALL_TIMEOUT_MS", "600");
    fake.answer({{u"Hel"_s, u"lo"_s}, {}, 0, 0, FakeProvider::Ending::stalled});
    auto stalled = clientFor(Protocol::openAi, fake.baseUrl());
    const Outcome stalledOutcome = collect(stalled->streamChat(kRequest));
    // Unset before the checks: a failing QCOMPARE leaves the function at once, and the short limit
    // would then stay in force for the tests after it.
    qunsetenv("QUELLOR_AI_STALL_TIMEOUT_MS");
    QCOMPARE(stalledOutcome.text, u"Hello"_s);
    QCOMPARE(stalledOutcome.error,
             u"Timed out: the answer stopped, nothing arrived for 0.6 seconds"_s);
}

// Two separate limits apply: one until the first byte arrives and one for each silence after that.
// The test places a delay between them, then beyond both, then reads the defaults.
void TestChatClients::waitsLongerForTheFirstByteThanForSilence()
{
    // A model that thinks for longer than the silence allowed mid-answer still answers.
    LoopbackHttpServer server;
    FakeProvider fake(server, Protocol::openAi);
    qputenv("QUELLOR_AI_STALL_TIMEOUT_MS", "300");
    qputenv("QUELLOR_AI_FIRST_BYTE_TIMEOUT_MS", "5000");
    FakeProvider::Answer thinking{{u"Hel"_s, u"lo"_s}, FakeProvider::Usage{3, 2}};
    // 900 ms is past the stall limit of 300 and well within the first-byte limit of 5000, so the
    // answer gets through only if the first limit is not applied yet.
    thinking.firstByteDelayMs = 900;
    fake.answer(thinking);
    auto client = clientFor(Protocol::openAi, fake.baseUrl());
    const Outcome answered = collect(client->streamChat(kRequest));
    QVERIFY2(answered.finished, qPrintable(answered.error.value_or(QString())));
    QCOMPARE(answered.text, u"Hello"_s);

    // One that never starts is given up at the first-byte limit, with its own words.
    qputenv("QUELLOR_AI_FIRST_BYTE_TIMEOUT_MS", "400");
    // Far longer than the limit of 400 ms and than the 15 seconds collect() waits, so only the
    // client's own timeout can end this stream with an error.
    thinking.firstByteDelayMs = 60000;
    fake.answer(thinking);
    const Outcome silent = collect(client->streamChat(kRequest));
    // Both variables must be gone before the defaults are read below, as they would override them.
    qunsetenv("QUELLOR_AI_STALL_TIMEOUT_MS");
    qunsetenv("QUELLOR_AI_FIRST_BYTE_TIMEOUT_MS");
    QCOMPARE(silent.text, QString());
    QCOMPARE(silent.error, u"Timed out: the provider did not start answering within 0.4 seconds"_s);

    // Without the overrides: ten minutes for a server on the user's machine or network,
    // five for a cloud provider, two minutes of silence once the answer has begun.
    QCOMPARE(HttpChatClient::stallTimeoutMs(), 2 * 60 * 1000);
    for (const AiProvider provider : ai_provider::all()) {
        // Every provider gets a loopback address, cloud ones too. Whether it counts as local must
        // therefore come from the provider and not from the address. Nothing is sent.
        const std::unique_ptr<ChatClient> chat =
            createChatProvider(provider, u"k"_s, u"http://127.0.0.1:9"_s);
        const auto* http = dynamic_cast<const HttpChatClient*>(chat.get());
        QVERIFY(http);
        const bool local = ai_provider::info(provider).isLocal;
        QCOMPARE(http->isLocalServer(), local);
        // That is 600000 ms for a local provider and 300000 ms for the others.
        QCOMPARE(HttpChatClient::firstByteTimeoutMs(local), (local ? 10 : 5) * 60 * 1000);
    }
}

// A single line far larger than any read, once valid and once not. It shows that the line is put
// together correctly and that a long piece of garbage does not become a long message.
void TestChatClients::aTenMegabyteLine()
{
    LoopbackHttpServer server;
    FakeProvider fake(server, Protocol::openAi);
    const QString huge(10 * 1024 * 1024, u'x');
    // In pieces of 64 KiB the line takes about 160 reads. A parser that searched the whole buffer
    // again on each one would get slower with every piece.
    fake.answer({{huge}, FakeProvider::Usage{1, 2}, 64 * 1024});
    auto client = clientFor(Protocol::openAi, fake.baseUrl());
    const Outcome outcome = collect(client->streamChat(kRequest), 60000);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.text.size(), huge.size());

    // The same line that never ends is garbage, reported as such.
    fake.answer({{},
                 {},
                 64 * 1024,
                 0,
                 FakeProvider::Ending::complete,
                 "data: " + QByteArray(10 * 1024 * 1024, 'y')});
    const Outcome garbage = collect(client->streamChat(kRequest), 60000);
    QVERIFY(garbage.error);
    QVERIFY(garbage.error->startsWith(u"The provider sent data that is not JSON: yyy"_s));
    // The error quotes only the beginning of the ten megabytes.
    QVERIFY(garbage.error->size() < 400);
}

// Deletes the stream and then its client while the server is still sending. A callback that
// survived them would run during the wait at the end.
void TestChatClients::deletingTheStreamAbortsTheRequest()
{
    LoopbackHttpServer server;
    FakeProvider fake(server, Protocol::anthropic);
    // 40 bytes at a time with 50 ms in between keeps the answer going long enough to be
    // interrupted.
    fake.answer({{u"a"_s, u"b"_s, u"c"_s}, FakeProvider::Usage{1, 1}, 40, 50});
    auto client = clientFor(Protocol::anthropic, fake.baseUrl());
    QPointer<ChatStream> stream = client->streamChat(kRequest);
    // Waits until the chat request has reached the server; deleting earlier would test a request
    // that had not been sent.
    QTRY_COMPARE(fake.chatRequestCount(), 1);
    delete stream.data();
    client.reset();
    QTest::qWait(300); // pending pieces and the listing's completion find nothing to touch
    QVERIFY(stream.isNull());
}

// Runs one listing per protocol and compares ids, kinds and display names in order, then checks a
// listing that is not JSON.
void TestChatClients::listsModelsWithKinds()
{
    struct Case {
        Protocol protocol;
        QByteArray listing;
        // Id, kinds and display name; the name is empty when the listing gives none.
        QList<std::tuple<QString, QSet<QString>, std::optional<QString>>> expected;
    };
    // The first listing has six entries and only five expected results, as the one with an empty
    // id is dropped. Where a listing says nothing about kinds, they follow from the id, as for
    // "whisper-1". The Gemini image model counts as image although its method is the same as the
    // chat model's.
    const QList<Case> cases{
        {Protocol::openAi,
         R"({"object":"list","data":[{"id":"gpt-4.1-mini","object":"model"},
            {"id":"text-embedding-3-small"},{"id":"dall-e-3"},{"id":"whisper-1"},
            {"id":"openai/gpt-4","name":"GPT-4","architecture":{"output_modalities":["text"]},
             "pricing":{"prompt":"0.00003","completion":"0.00006"}},{"id":""}]})",
         {{u"gpt-4.1-mini"_s, {u"chat"_s}, {}},
          {u"text-embedding-3-small"_s, {u"embedding"_s}, {}},
          {u"dall-e-3"_s, {u"image"_s}, {}},
          {u"whisper-1"_s, {u"media"_s}, {}},
          {u"openai/gpt-4"_s, {u"chat"_s}, u"GPT-4"_s}}},
        {Protocol::gemini,
         R"({"models":[{"name":"models/gemini-2.5-flash","displayName":"Gemini 2.5 Flash",
            "supportedGenerationMethods":["generateContent","countTokens"]},
            {"name":"models/gemini-2.5-flash-image","supportedGenerationMethods":["generateContent"]},
            {"name":"models/text-embedding-004","supportedGenerationMethods":["embedContent"]}]})",
         {{u"models/gemini-2.5-flash"_s, {u"chat"_s}, u"Gemini 2.5 Flash"_s},
          {u"models/gemini-2.5-flash-image"_s, {u"image"_s}, {}},
          {u"models/text-embedding-004"_s, {u"embedding"_s}, {}}}},
        {Protocol::ollama,
         R"({"models":[{"name":"llama3.2:latest","details":{}},
            {"name":"nomic-embed-text","capabilities":["embedding"]}]})",
         {{u"llama3.2:latest"_s, {u"chat"_s}, {}}, {u"nomic-embed-text"_s, {u"embedding"_s}, {}}}},
    };
    for (const Case& c : cases) {
        // A new server for each case, so no listing of the case before can answer.
        LoopbackHttpServer server;
        FakeProvider fake(server, c.protocol, kKey);
        fake.listing(c.listing);
        auto client = clientFor(c.protocol, fake.baseUrl());
        const QList<ListedModel> models = awaitFuture(client->listModels());
        // Compared first, so the loop below stays within both lists.
        QCOMPARE(models.size(), c.expected.size());
        for (qsizetype i = 0; i < models.size(); ++i) {
            QCOMPARE(models[i].id, std::get<0>(c.expected[i]));
            QCOMPARE(models[i].kinds, std::get<1>(c.expected[i]));
            QCOMPARE(models[i].displayName, std::get<2>(c.expected[i]));
        }
    }

    // A listing that is not JSON fails with a readable error.
    LoopbackHttpServer server;
    FakeProvider fake(server, Protocol::openAi);
    fake.listing("<html>proxy login</html>");
    auto client = clientFor(Protocol::openAi, fake.baseUrl());
    try {
        awaitFuture(client->listModels());
        QFAIL("the listing should fail");
    } catch (const ChatError& error) {
        QCOMPARE(
            error.message(),
            u"The model listing is not valid JSON: the server answered with an HTML page instead of JSON"_s);
    }
}

// Checks that a listing in pages is read to its end, and which cap a model gets when the listing
// names none.
void TestChatClients::anthropicListingPagesAndCaps()
{
    LoopbackHttpServer server;
    FakeProvider fake(server, Protocol::anthropic, kKey);
    server.route("GET", "/v1/models", [](const LoopbackHttpServer::Request& request) {
        // The client has to pass the last_id of the first page as after_id; only then does the
        // server give the second page, which says that there are no more.
        const bool second = request.path.contains("after_id=claude-b");
        const QByteArray body =
            second ? R"({"data":[{"id":"claude-c","display_name":"C"}],"has_more":false})"
                   : R"({"data":[{"id":"claude-a","display_name":"A","max_tokens":32000},
                        {"id":"claude-b","display_name":"B"}],"has_more":true,"last_id":"claude-b"})";
        return LoopbackHttpServer::Response{200, {{"content-type", "application/json"}}, {body}};
    });
    auto client = clientFor(Protocol::anthropic, fake.baseUrl());
    const QList<ListedModel> models = awaitFuture(client->listModels());
    // Two models from the first page and one from the second. A client that ignored has_more would
    // stop at 2.
    QCOMPARE(models.size(), 3);
    QCOMPARE(models[2].id, u"claude-c"_s);

    // A model the listing gives no cap for, of no known family, gets a safe 8192.
    fake.answer({{u"x"_s}});
    QVERIFY(collect(client->streamChat({u"claude-c"_s, {}, u"t"_s})).finished);
    QCOMPARE(fake.lastChatBody().value(u"max_tokens"_s).toInt(), 8192);
    // Without a system prompt the member is left out, not sent empty.
    QVERIFY(!fake.lastChatBody().contains(u"system"_s));
}

// A model in the listing gets its listed cap, an alias that of a dated id, and the rest what is
// known of their family. The listing these rows refer to is in the test below.
void TestChatClients::anthropicCapsForAliasesAndFamilies_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("cap");
    QTest::newRow("a listed id") << u"claude-sonnet-4-5-20250929"_s << 50000;
    // Two dated ids match: 20251001 with 64000 and 20250101 with 1000. The later date wins, and
    // the "beta" entry with its 5 is no dated snapshot and must not be taken.
    QTest::newRow("an alias takes its newest snapshot") << u"claude-haiku-4-5"_s << 64000;
    QTest::newRow("an unlisted Opus 4.8 has the family's documented cap")
        << u"claude-opus-4-8"_s << 128000;
    QTest::newRow("an unlisted Opus 4.1 has its own") << u"claude-opus-4-1"_s << 32000;
    // The listed snapshot of the same model has 50000, but it is a different dated id, so the
    // family's 64000 applies.
    QTest::newRow("an unlisted Sonnet 4.5 snapshot") << u"claude-sonnet-4-5-20991231"_s << 64000;
    QTest::newRow("Claude 3.5 Haiku") << u"claude-3-5-haiku-latest"_s << 8192;
    QTest::newRow("a newer Haiku") << u"claude-haiku-5"_s << 64000;
    // The fallback when neither the listing nor a family matches.
    QTest::newRow("no known family") << u"llama-3"_s << 8192;
}

void TestChatClients::anthropicCapsForAliasesAndFamilies()
{
    QFETCH(QString, model);
    QFETCH(int, cap);
    const anthropic_output_caps::Caps listing{{u"claude-haiku-4-5-20251001"_s, 64000},
                                              {u"claude-haiku-4-5-20250101"_s, 1000},
                                              {u"claude-haiku-4-5-beta"_s, 5},
                                              {u"claude-sonnet-4-5-20250929"_s, 50000}};
    QCOMPARE(anthropic_output_caps::capFor(listing, model), cap);
}

// Counts how often the listing is fetched when several short-lived clients share one caps file,
// and shows that the file is used until it is too old.
void TestChatClients::anthropicCapsAreKeptOnDisk()
{
    // Every model the catalogue offers for Anthropic has a documented cap of its own.
    for (const CatalogModel& model :
         ModelCatalog::modelsFor(AiProvider::anthropic, ModelTierGroup::textVision))
        QVERIFY2(anthropic_output_caps::documented(model.id) > 8192, qPrintable(model.id));

    LoopbackHttpServer server;
    FakeProvider fake(server, Protocol::anthropic, kKey);
    fake.listing(R"({"data":[{"id":"claude-haiku-4-5-20251001","max_tokens":64000},
        {"id":"claude-x","max_tokens":2048}],"has_more":false})");
    fake.answer({{u"x"_s}});
    // Listings are GET requests and chats are POST, so the method is enough to count them.
    const auto listings = [&server] {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [](const auto& request) { return request.method == "GET"; });
    };
    const QString file = m_home.filePath(u"caps.json"_s);
    // The clock given to each client reads this variable by reference, so the test moves time
    // forward by changing it, without waiting.
    QDateTime now(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    const auto runWith = [&](const QString& model) {
        // A new client each time, as each command-line run makes its own.
        AnthropicClient client(fake.baseUrl(), kKey);
        // The file and the clock have to be set before the chat, as the chat is what looks up the
        // cap. The client is gone when the lambda returns, so only the file carries caps over to
        // the next run.
        client.setCapsFile(file);
        client.setClock([&now] { return now; });
        // No cap is negative, so a failed run cannot pass for a right one.
        if (!collect(client.streamChat({model, {}, u"t"_s})).finished)
            return -1;
        return fake.lastChatBody().value(u"max_tokens"_s).toInt();
    };
    // The file does not exist yet, so this run fetches the listing. The alias takes the cap of its
    // dated id.
    QCOMPARE(runWith(u"claude-haiku-4-5"_s), 64000);
    QCOMPARE(listings(), 1);
    // The next runs read the caps from the disk: no second listing.
    QCOMPARE(runWith(u"claude-x"_s), 2048);
    // This model is not in the saved listing. Its cap comes from the documented ones, and its
    // absence must not cause another fetch.
    QCOMPARE(runWith(u"claude-opus-4-8"_s), 128000);
    QCOMPARE(listings(), 1);
    // A week later the listing is asked for again.
    now = now.addDays(8);
    // The cap is the same as before, so only the count below shows that the listing was fetched
    // again.
    QCOMPARE(runWith(u"claude-x"_s), 2048);
    QCOMPARE(listings(), 2);
}

// Gives the tests a core application without a display; its event loop carries both the clients'
// traffic and the fake servers'.
QTEST_GUILESS_MAIN(TestChatClients)
#include "tst_chat_clients.moc"
