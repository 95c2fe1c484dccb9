// SPDX-License-Identifier: MIT
#include "halvark_core/ai/discovery/model_discovery_service.h"
#include "tests/support/await_future.h"
#include "tests/support/fake_provider.h"
#include "tests/support/refused_port.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using Protocol = FakeProvider::Protocol;
using Kind = ModelDiscoveryErrorKind;

// Checks how a provider's model listing turns into priced, filtered and cached DiscoveredModel
// entries, and how failures turn into messages for the user. Price parsing, error classification,
// wording and selection are called directly with table rows or a hand-built listing. The caching
// and failure tests go through discover() instead, against a FakeProvider on a loopback server, a
// refused port or an injected client factory. Failures travel in the QFuture as
// ModelDiscoveryException, and failureOf turns them into a value to inspect. A
// std::optional<ModelRate> has to be a known metatype before it can serve as a test data column.
Q_DECLARE_METATYPE(std::optional<ModelRate>)

namespace {

// The exception a discovery failed with.
ModelDiscoveryException failureOf(QFuture<QList<DiscoveredModel>> future)
{
    try {
        awaitFuture(future);
    } catch (const ModelDiscoveryException& error) {
        return error;
    }
    // Ends the whole test program, because there is no exception to hand back once a discovery has
    // succeeded.
    qFatal("the discovery did not fail");
}

} // namespace

// QTest runs the private slots as tests in declaration order and calls a slot ending in _data
// first to supply the rows of its namesake, so the two names must stay in step.
class TestModelDiscovery : public QObject {
    Q_OBJECT

private slots:
    void pricesFromTheListing_data();
    void pricesFromTheListing();
    void classifiesErrors_data();
    void classifiesErrors();
    void messagesForEachKind();
    void filtersNamesAndSorts();
    void cachesPerKeyAddressAndGroup();
    void missingKeyFailsBeforeAnyRequest();
    void realFailuresBecomeUserMessages();
};

void TestModelDiscovery::pricesFromTheListing_data()
{
    // Each row must stream its values in the order and with the exact types of these columns, and
    // the QFETCH names must match them.
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<std::optional<ModelRate>>("rate");
    // Listings quote the price of one token, the rate that of a million: 0.000003 × 1,000,000 = 3
    // and 0.000015 × 1,000,000 = 15.
    QTest::newRow("per-token strings")
        << QByteArray(R"({"pricing":{"prompt":"0.000003","completion":"0.000015"}})")
        << std::optional<ModelRate>(ModelRate{3, 15});
    QTest::newRow("numbers") << QByteArray(
                                    R"({"pricing":{"prompt":0.0000005,"completion":0.0000015}})")
                             << std::optional<ModelRate>(ModelRate{0.5, 1.5});
    // One unreadable price counts as 0 and does not discard the other, so the rate is still
    // present.
    QTest::newRow("prompt does not parse")
        << QByteArray(R"({"pricing":{"prompt":"n/a","completion":"0.000015"}})")
        << std::optional<ModelRate>(ModelRate{0, 15});
    // Zero is a real price. The result is a rate of 0 and 0, which is different from having no
    // rate.
    QTest::newRow("free") << QByteArray(R"({"pricing":{"prompt":"0","completion":"0"}})")
                          << std::optional<ModelRate>(ModelRate{0, 0});
    // A price of -1 must yield no rate at all, not a rate of minus one million.
    QTest::newRow("router prices are no prices")
        << QByteArray(R"({"pricing":{"prompt":"-1","completion":"-1"}})")
        << std::optional<ModelRate>();
    QTest::newRow("neither price")
        << QByteArray(R"({"pricing":{"image":"0.01"}})") << std::optional<ModelRate>();
    QTest::newRow("pricing not an object")
        << QByteArray(R"({"pricing":"cheap"})") << std::optional<ModelRate>();
    QTest::newRow("no pricing") << QByteArray(R"({"id":"x"})") << std::optional<ModelRate>();
}

void TestModelDiscovery::pricesFromTheListing()
{
    QFETCH(QByteArray, extra);
    QFETCH(std::optional<ModelRate>, rate);
    const auto found =
        ModelDiscoveryService::pricingFromModelExtra(QJsonDocument::fromJson(extra).object());
    // Compared first because a failing QCOMPARE leaves the function, so found is not dereferenced
    // below while empty.
    QCOMPARE(found.has_value(), rate.has_value());
    if (rate) {
        // QCOMPARE is approximate for floating-point values, which absorbs the rounding left by
        // scaling a per-token price.
        QCOMPARE(found->inputPerMillion, rate->inputPerMillion);
        QCOMPARE(found->outputPerMillion, rate->outputPerMillion);
    }
}

void TestModelDiscovery::classifiesErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    // The leading status wins over the words after it: "connection" alone would suggest an
    // unreachable server.
    QTest::newRow("status first") << u"401: connection reset"_s << Kind::unauthorized;
    QTest::newRow("403") << u"403: Forbidden"_s << Kind::unauthorized;
    // Status 400 does not single out a bad key, so here the wording has to decide.
    QTest::newRow("gemini's bad key")
        << u"400: API key not valid. Please pass a valid API key."_s << Kind::unauthorized;
    QTest::newRow("invalid key") << u"Invalid key given"_s << Kind::unauthorized;
    QTest::newRow("unauthorised words") << u"Unauthorized"_s << Kind::unauthorized;
    // Also contains "connection failed", yet has to be told apart from an unreachable server.
    QTest::newRow("our TLS failure")
        << u"Secure connection failed (TLS handshake or certificate): SSL handshake failed"_s
        << Kind::tlsFailure;
    QTest::newRow("platform handshake")
        << u"HandshakeException: wrong version"_s << Kind::tlsFailure;
    QTest::newRow("refused") << u"Connection refused by 127.0.0.1:9: nothing is listening there"_s
                             << Kind::unreachable;
    QTest::newRow("host lookup") << u"Failed host lookup: no server named nowhere was found"_s
                                 << Kind::unreachable;
    QTest::newRow("timed out") << u"The connection timed out: no data arrived in time"_s
                               << Kind::unreachable;
    QTest::newRow("network") << u"Network error: Network unreachable"_s << Kind::unreachable;
    QTest::newRow("socket") << u"SocketException"_s << Kind::unreachable;
    // A status other than 401 or 403, with no telling words after it, falls through to unknown.
    QTest::newRow("server error") << u"500: internal error"_s << Kind::unknown;
    QTest::newRow("not json") << u"The model listing is not valid JSON: oops"_s << Kind::unknown;
}

void TestModelDiscovery::classifiesErrors()
{
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QCOMPARE(model_discovery_error::classify(text), kind);
}

void TestModelDiscovery::messagesForEachKind()
{
    using model_discovery_error::messageFor;
    QCOMPARE(messageFor(Kind::missingApiKey, AiProvider::anthropic, {}),
             u"A Anthropic API key is required to list models."_s);
    QCOMPARE(messageFor(Kind::unauthorized, AiProvider::openai, {}),
             u"Couldn't authenticate with OpenAI. Check your API key."_s);
    // The same kind gives different advice: Ollama's user is told to check that it is running,
    // OpenRouter's to check the connection.
    QCOMPARE(messageFor(Kind::unreachable, AiProvider::ollama, {}),
             u"Couldn't reach Ollama. Make sure it's running and the server URL is correct."_s);
    QCOMPARE(messageFor(Kind::unreachable, AiProvider::openrouter, {}),
             u"Couldn't reach OpenRouter. Check your connection."_s);
    // Just the beginning is compared, so the advice that follows can be reworded without touching
    // this test.
    QVERIFY(messageFor(Kind::tlsFailure, AiProvider::gemini, {})
                .startsWith(
                    u"Couldn't establish a secure connection to Google Gemini. This computer"_s));
    // The unknown kind passes the raw detail on to the user, after the colon.
    QCOMPARE(messageFor(Kind::unknown, AiProvider::grok, u"500: boom"_s),
             u"Couldn't load models from xAI (Grok): 500: boom"_s);
    QCOMPARE(ModelDiscoveryException(Kind::unauthorized, u"m"_s).toString(),
             u"ModelDiscoveryException(ModelDiscoveryErrorKind.unauthorized): m"_s);
}

void TestModelDiscovery::filtersNamesAndSorts()
{
    // The entries are out of order and mix missing, blank and differently cased names, so that
    // filtering, name fallback and sorting all show in the results.
    const QList<ListedModel> listing{
        {u"models/gemini-pro"_s, {u"chat"_s}, std::nullopt, {}},
        {u"models/b-model"_s, {u"chat"_s}, u"beta"_s, {}},
        {u"models/a-model"_s, {u"chat"_s}, u"  "_s, {}},
        {u"models/Zeta-Image-1"_s, {u"other"_s}, u"Zeta"_s, {}},
        {u"models/chat-embedder"_s, {u"embedding"_s}, std::nullopt, {}},
        {u"models/veo"_s, {u"media"_s}, u"Alpha video"_s, {}},
    };
    // Keeps the three entries tagged "chat". "chat-embedder" is left out although its id contains
    // the word.
    const auto text =
        ModelDiscoveryService::select(AiProvider::gemini, listing, ModelTierGroup::textVision);
    QStringList ids;
    for (const DiscoveredModel& model : text)
        ids.append(model.id + u'=' + model.displayName);
    // A blank display name falls back to the id; names sort case-insensitively.
    QCOMPARE(ids,
             (QStringList{u"a-model=a-model"_s, u"b-model=beta"_s, u"gemini-pro=gemini-pro"_s}));

    const auto images =
        ModelDiscoveryService::select(AiProvider::gemini, listing, ModelTierGroup::image);
    ids.clear();
    for (const DiscoveredModel& model : images)
        ids.append(model.id);
    // "Alpha video" comes before "Zeta". A case-sensitive sort by id would put "Zeta-Image-1"
    // first, since "Z" precedes "v".
    QCOMPARE(ids, (QStringList{u"veo"_s, u"Zeta-Image-1"_s}));

    // Only Gemini's ids lose the "models/" prefix.
    QCOMPARE(ModelDiscoveryService::select(AiProvider::openrouter, listing.mid(0, 1),
                                           ModelTierGroup::textVision)
                 .front()
                 .id,
             u"models/gemini-pro"_s);
}

void TestModelDiscovery::cachesPerKeyAddressAndGroup()
{
    // Declared before the fake provider that is built on it, so it is destroyed after it.
    LoopbackHttpServer server;
    FakeProvider lmStudio(server, Protocol::openAi);
    lmStudio.listing(R"({"data":[{"id":"qwen","object":"model"},
        {"id":"text-embedding-nomic"},{"id":"or/x","name":"X","pricing":{"prompt":"0.000001","completion":"0.000002"}}]})");
    ModelDiscoveryService service;
    const auto first =
        awaitFuture(service.discover(AiProvider::lmstudio, std::nullopt, lmStudio.baseUrl()));
    // Three models are listed and the embedding one is dropped. "qwen" sorts before "X" because
    // case is ignored.
    QCOMPARE(first.size(), 2);
    QCOMPARE(first[0].id, u"qwen"_s);
    QCOMPARE(first[1].rate, (std::optional<ModelRate>(ModelRate{1, 2})));
    // The request count is the probe for the rest of this test: it grows when a call reaches the
    // server and stands still when the cache answers.
    QCOMPARE(server.requests().size(), 1);

    QCOMPARE(awaitFuture(service.discover(AiProvider::lmstudio, std::nullopt, lmStudio.baseUrl())),
             first);
    QCOMPARE(server.requests().size(), 1); // from the cache
    awaitFuture(service.discover(AiProvider::lmstudio, std::nullopt, lmStudio.baseUrl(), true));
    QCOMPARE(server.requests().size(), 2); // forced
    awaitFuture(service.discover(AiProvider::lmstudio, u"token"_s, lmStudio.baseUrl()));
    QCOMPARE(server.requests().size(), 3); // another key is another listing
    awaitFuture(service.discover(AiProvider::lmstudio, std::nullopt, lmStudio.baseUrl(), false,
                                 ModelTierGroup::image));
    // The group belongs to the cache key too, so asking for image models fetches the listing
    // again.
    QCOMPARE(server.requests().size(), 4);

    // The parts are joined with "|", and a missing API key leaves its place empty, hence the two
    // bars in a row.
    QCOMPARE(ModelDiscoveryService::cacheKey(AiProvider::lmstudio, std::nullopt, u"http://h"_s,
                                             ModelTierGroup::textVision),
             u"lmstudio||http://h|textVision"_s);
    // The API key tells entries apart but must not appear in the cache key as plain text.
    QVERIFY(!ModelDiscoveryService::cacheKey(AiProvider::openai, u"sk-secret"_s, std::nullopt,
                                             ModelTierGroup::image)
                 .contains(u"sk-secret"_s));

    // A failed refresh keeps the cached list.
    lmStudio.listing(R"({"error":{"message":"boom"}})", 500);
    // Has to be forced: a normal call would be answered from the cache and never meet the 500.
    const auto failed =
        failureOf(service.discover(AiProvider::lmstudio, std::nullopt, lmStudio.baseUrl(), true));
    QCOMPARE(failed.kind(), Kind::unknown);
    QCOMPARE(
        failed.message(),
        u"Couldn't load models from LM Studio: The server answered with an error (500).\nboom"_s);
    // The server still answers 500 here, so the two models can come from nowhere but the cache.
    QCOMPARE(awaitFuture(service.discover(AiProvider::lmstudio, std::nullopt, lmStudio.baseUrl()))
                 .size(),
             2);
}

void TestModelDiscovery::missingKeyFailsBeforeAnyRequest()
{
    int made = 0;
    // Stands in for the creation of chat clients and counts how often one is asked for.
    ModelDiscoveryService service(
        [&](AiProvider, const std::optional<QString>&, const std::optional<QString>&) {
            ++made;
            return std::unique_ptr<ChatClient>();
        });
    // An absent key and one made of blanks are both treated as missing.
    for (const std::optional<QString>& key :
         {std::optional<QString>(), std::optional<QString>(u"   "_s)}) {
        const auto error = failureOf(service.discover(AiProvider::anthropic, key, std::nullopt));
        QCOMPARE(error.kind(), Kind::missingApiKey);
        QCOMPARE(error.message(), u"A Anthropic API key is required to list models."_s);
    }
    // The key is checked before a client is even created, so no request can have gone out.
    QCOMPARE(made, 0);
}

void TestModelDiscovery::realFailuresBecomeUserMessages()
{
    // Gemini at its replaceable address, with a wrong key: 400 and "API key not valid".
    LoopbackHttpServer server;
    FakeProvider gemini(server, Protocol::gemini, u"right-key"_s);
    gemini.listing(
        R"({"models":[{"name":"models/gemini-x","supportedGenerationMethods":["generateContent"]}]})");
    // discover() gets no address below, so this variable is what leads it to the fake server. It
    // applies to the whole process and is therefore removed again once the Gemini part is done.
    qputenv("QUELLOR_GEMINI_BASE_URL", gemini.baseUrl().toUtf8());
    ModelDiscoveryService service;
    const auto wrong =
        failureOf(service.discover(AiProvider::gemini, u"wrong-key"_s, std::nullopt));
    QCOMPARE(wrong.kind(), Kind::unauthorized);
    QCOMPARE(wrong.message(), u"Couldn't authenticate with Google Gemini. Check your API key."_s);
    // Same service and address with the key the fake expects, which shows that the key alone
    // caused the refusal.
    const auto right =
        awaitFuture(service.discover(AiProvider::gemini, u"right-key"_s, std::nullopt));
    QCOMPARE(right.size(), 1);
    QCOMPARE(right[0].id, u"gemini-x"_s);
    // The listing gives no display name, so the id without its "models/" prefix is used.
    QCOMPARE(right[0].displayName, u"gemini-x"_s);
    qunsetenv("QUELLOR_GEMINI_BASE_URL");

    // Nobody listening: a local server is not running.
    const RefusedPort refusing;
    // Without a real port number, the refusal expected below would prove nothing.
    QVERIFY(refusing.port() != 0);
    const QString closed = u"http://127.0.0.1:%1/v1"_s.arg(refusing.port());
    // No key is passed, and the result is still a connection error, not missingApiKey: this
    // provider works without one.
    const auto refused = failureOf(service.discover(AiProvider::llamacpp, std::nullopt, closed));
    QCOMPARE(refused.kind(), Kind::unreachable);
    QCOMPARE(refused.message(),
             u"Couldn't reach llama.cpp. Make sure it's running and the server URL is correct."_s);
}

// Runs the tests under a QCoreApplication, which gives the network code an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestModelDiscovery)
#include "tst_model_discovery.moc"
