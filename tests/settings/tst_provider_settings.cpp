// SPDX-License-Identifier: MIT
// The AI Models page's rules and listings, apart from its widgets: the address and key
// checks, the picker's list, and listings through the keyring's answer and a real
// provider on the loopback network.
#include "halvark_core/ai/model_config.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/settings/model_listing.h"
#include "halvark_core/settings/model_picker_list_model.h"
#include "halvark_core/settings/provider_settings_rules.h"
#include "tests/support/await_future.h"
#include "tests/support/fake_provider.h"
#include "tests/support/memory_key_store.h"
#include "tests/support/refused_port.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Protocol = FakeProvider::Protocol;

namespace {

// An OpenAI-style listing; models with a price carry it per token, as OpenRouter does.
QByteArray listingOf(const QList<std::tuple<QString, QString, QString>>& models)
{
    QString out = u"{\"object\":\"list\",\"data\":["_s;
    for (qsizetype i = 0; i < models.size(); ++i) {
        const auto& [id, name, price] = models.at(i);
        out += (i ? u","_s : QString()) + u"{\"id\":\""_s + id + u"\""_s;
        if (!name.isEmpty())
            out += u",\"name\":\""_s + name + u"\""_s;
        if (!price.isEmpty())
            out += u",\"pricing\":{\"prompt\":\""_s + price + u"\",\"completion\":\""_s + price +
                   u"\"}"_s;
        out += u'}';
    }
    return (out + u"]}"_s).toUtf8();
}

QString failureOf(QFuture<QList<DiscoveredModel>> future)
{
    try {
        awaitFuture(future);
    } catch (...) {
        return model_listing::failureMessage(std::current_exception());
    }
    return u"(no failure)"_s;
}

model_listing::Request requestAt(AiProvider provider, const QString& address)
{
    return {provider, address, ModelTierGroup::textVision};
}

} // namespace

class TestProviderSettings : public QObject {
    Q_OBJECT

private slots:
    void serverAddresses_data();
    void serverAddresses();
    void keysFromTheField_data();
    void keysFromTheField();
    void wordsOfThePage();
    void pickerListFiltersAndOffersCustomIds();
    void pickerListPricesAndFooter();
    void listingMergesItsPricesIntoTheCatalogue();
    void listingFailuresInWordsAUserCanActOn();
    void keyringAnswersDecideWhetherAListingRuns();
    void connectionTestSaysWhatItFound();
};

void TestProviderSettings::serverAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("reasonWord");
    QTest::newRow("blank means the default") << u"   "_s << true << QString();
    QTest::newRow("a local server over http") << u"http://127.0.0.1:1234/v1"_s << true << QString();
    QTest::newRow("https with surrounding spaces")
        << u"  https://api.example.com/v1 "_s << true << QString();
    QTest::newRow("scheme in capitals") << u"HTTPS://example.com/v1"_s << true << QString();
    QTest::newRow("plain words are not an address") << u"my server"_s << false << u"http://"_s;
    QTest::newRow("host and port without a scheme")
        << u"localhost:1234/v1"_s << false << u"http://"_s;
    QTest::newRow("ftp is not served") << u"ftp://example.com/v1"_s << false << u"http://"_s;
    QTest::newRow("a file path") << u"file:///etc/passwd"_s << false << u"http://"_s;
    QTest::newRow("script scheme") << u"javascript:alert(1)"_s << false << u"http://"_s;
    QTest::newRow("a scheme and nothing else") << u"http://"_s << false << u"http://"_s;
    QTest::newRow("a space inside the host")
        << u"http://exa mple.com/v1"_s << false << u"http://"_s;
    QTest::newRow("user and password")
        << u"http://me:secret@example.com/v1"_s << false << u"password"_s;
    QTest::newRow("user alone") << u"https://me@example.com/v1"_s << false << u"password"_s;
}

void TestProviderSettings::serverAddresses()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, reasonWord);
    const std::optional<QString> problem = provider_settings::baseUrlProblem(text);
    QCOMPARE(!problem.has_value(), accepted);
    if (problem) {
        QVERIFY2(problem->contains(reasonWord), qPrintable(*problem));
        // The refusal never repeats what was typed (it may hold a password).
        QVERIFY(!problem->contains(u"secret"_s));
    }
}

void TestProviderSettings::keysFromTheField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("refused");
    QTest::newRow("surrounding spaces go") << u"  sk-abc  "_s << u"sk-abc"_s << false;
    QTest::newRow("a pasted trailing line break goes") << u"sk-abc\r\n"_s << u"sk-abc"_s << false;
    QTest::newRow("white space alone removes the key") << u" \t\n"_s << QString() << false;
    QTest::newRow("empty removes the key") << QString() << QString() << false;
    QTest::newRow("a line break inside is refused") << u"sk-abc\ndef"_s << u"sk-abc\ndef"_s << true;
    QTest::newRow("a tab inside is refused") << u"sk\tabc"_s << u"sk\tabc"_s << true;
    QTest::newRow("a paragraph separator inside is refused")
        << u"sk\u2029abc"_s << u"sk\u2029abc"_s << true;
}

void TestProviderSettings::keysFromTheField()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(bool, refused);
    const provider_settings::KeyEntry entry = provider_settings::keyFromField(text);
    QCOMPARE(entry.key, key);
    QCOMPARE(entry.problem.has_value(), refused);
}

void TestProviderSettings::wordsOfThePage()
{
    using namespace provider_settings;
    QCOMPARE(tierTitle(ModelTier::light), u"Light Model"_s);
    QCOMPARE(apiKeyLabel(AiProvider::gemini), u"Google Gemini API Key"_s);
    QCOMPARE(apiKeyPlaceholder(AiProvider::openai), u"Enter your OpenAI API key"_s);
    QCOMPARE(baseUrlPlaceholder(AiProvider::lmstudio), u"http://localhost:1234/v1"_s);
    QCOMPARE(baseUrlHelp(AiProvider::lmstudio),
             u"Leave blank to use the default (http://localhost:1234/v1)."_s);
    QCOMPARE(baseUrlPlaceholder(AiProvider::other), u"http://localhost:8000/v1"_s);
    QCOMPARE(baseUrlHelp(AiProvider::other),
             u"Enter the full base URL, ending in /v1 (e.g. http://localhost:8000/v1)."_s);
    QCOMPARE(connectedMessage(0),
             u"Connected, but no models were found. Load or install a model, then refresh."_s);
    QCOMPARE(connectedMessage(1), u"Connected — 1 model available."_s);
    QCOMPARE(connectedMessage(42), u"Connected — 42 models available."_s);
}

void TestProviderSettings::pickerListFiltersAndOffersCustomIds()
{
    PricingCatalog catalog;
    ModelPickerListModel list(AiProvider::other, ModelTierGroup::textVision, catalog,
                              u"qwen-2.5"_s);
    QVERIFY(!list.hasModels());
    list.setModels({{u"gpt-4o"_s, u"GPT-4o"_s, std::nullopt},
                    {u"llama-3.1-8b"_s, u"Llama 3.1 8B"_s, std::nullopt},
                    {u"qwen-2.5"_s, u"qwen-2.5"_s, std::nullopt}});
    QCOMPARE(list.rowCount(), 3);
    QCOMPARE(list.currentRow(), 2);
    QVERIFY(list.data(list.index(2), ModelPickerListModel::CurrentRole).toBool());
    QCOMPARE(list.data(list.index(2), ModelPickerListModel::SubtitleRole).toString(), QString());
    QCOMPARE(list.data(list.index(0), ModelPickerListModel::SubtitleRole).toString(), u"gpt-4o"_s);

    // By id or by name, in any case; the text is trimmed.
    list.setQuery(u"  LLAMA "_s);
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(list.at(0).id, u"llama-3.1-8b"_s);
    QCOMPARE(list.customCandidate(), u"LLAMA"_s);
    list.setQuery(u"3.1 8b"_s); // only in the name
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(list.currentRow(), -1);
    // A match never runs across the id and the name.
    list.setQuery(u"8b\nllama"_s);
    QCOMPARE(list.rowCount(), 0);
    // Typing an id the list has exactly offers nothing custom.
    list.setQuery(u"gpt-4o"_s);
    QCOMPARE(list.customCandidate(), std::nullopt);
    list.setQuery(u"gpt-4o-mini"_s);
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(list.customCandidate(), u"gpt-4o-mini"_s);
    list.setQuery(u"   "_s);
    QCOMPARE(list.rowCount(), 3);
    QCOMPARE(list.customCandidate(), std::nullopt);
}

void TestProviderSettings::pickerListPricesAndFooter()
{
    PricingCatalog catalog;
    ModelPickerListModel list(AiProvider::openai, ModelTierGroup::textVision, catalog,
                              std::nullopt);
    list.setModels({{u"a"_s, u"a"_s, std::nullopt}, {u"b"_s, u"b"_s, std::nullopt}});
    QCOMPARE(list.footerText(), u"2 chat models"_s);
    QCOMPARE(list.data(list.index(0), ModelPickerListModel::PriceRole).toString(), QString());
    // Prices arriving while the list is shown reach its rows.
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    catalog.mergeRates(AiProvider::openai, {{u"b"_s, ModelRate{2.5, 10}}});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(list.data(list.index(1), ModelPickerListModel::PriceRole).toString(), u"$2.5 / $10"_s);
    QCOMPARE(list.footerText(), u"2 chat models · price per 1M tokens (input / output)"_s);
    list.setQuery(u"a"_s); // the count is of all models, not the shown ones
    QCOMPARE(list.footerText(), u"2 chat models · price per 1M tokens (input / output)"_s);

    ModelPickerListModel images(AiProvider::gemini, ModelTierGroup::image, catalog, std::nullopt);
    images.setModels({{u"gemini-3.1-flash-image"_s, u"Nano Banana 2"_s, std::nullopt}});
    QCOMPARE(images.data(images.index(0), ModelPickerListModel::PriceRole).toString(),
             u"$0.039 / image"_s);
    QCOMPARE(images.footerText(), u"1 image models · price per generated image"_s);
}

void TestProviderSettings::listingMergesItsPricesIntoTheCatalogue()
{
    LoopbackHttpServer server;
    FakeProvider provider(server, Protocol::openAi, u"sk-good"_s);
    provider.listing(listingOf(
        {{u"zeta-chat"_s, u"Zeta"_s, u"0.000002"_s}, {u"alpha-chat"_s, QString(), QString()}}));
    MemoryKeyStore keys;
    keys.keys.insert(AiProvider::other, u"sk-good"_s);
    ModelDiscoveryService discovery;
    PricingCatalog catalog;
    QVERIFY(!catalog.isCostTracked(AiProvider::other, u"zeta-chat"_s));
    QSignalSpy priced(&catalog, &PricingCatalog::changed);
    const QList<DiscoveredModel> models = awaitFuture(model_listing::list(
        requestAt(AiProvider::other, provider.baseUrl()), false, keys, discovery, catalog));
    QCOMPARE(models.size(), 2);
    QCOMPARE(models.at(0).id, u"alpha-chat"_s);
    QCOMPARE(models.at(1).displayName, u"Zeta"_s);
    QCOMPARE(priced.size(), 1);
    QVERIFY(catalog.isCostTracked(AiProvider::other, u"zeta-chat"_s));
    QCOMPARE(catalog.rateFor(AiProvider::other, u"zeta-chat"_s), (ModelRate{2, 2}));
    // The cached list is used unless a refresh is asked for; a refresh asks again.
    const qsizetype requests = server.requests().size();
    awaitFuture(model_listing::list(requestAt(AiProvider::other, provider.baseUrl()), false, keys,
                                    discovery, catalog));
    QCOMPARE(server.requests().size(), requests);
    awaitFuture(model_listing::list(requestAt(AiProvider::other, provider.baseUrl()), true, keys,
                                    discovery, catalog));
    QCOMPARE(server.requests().size(), requests + 1);
}

void TestProviderSettings::listingFailuresInWordsAUserCanActOn()
{
    qputenv("QUELLOR_AI_STALL_TIMEOUT_MS", "700");
    LoopbackHttpServer server;
    FakeProvider provider(server, Protocol::openAi, u"sk-good"_s);
    provider.listing(listingOf({{u"m"_s, QString(), QString()}}));
    server.route("GET", "/html/models", [](const auto&) {
        return LoopbackHttpServer::Response{
            200, {{"content-type", "text/html"}}, {"<!doctype html><html>Login</html>"}};
    });
    server.route("GET", "/stalled/models", [](const auto&) {
        LoopbackHttpServer::Response response{
            200, {{"content-type", "application/json"}}, {R"({"data":[{"id":)"}};
        response.chunked = true;
        response.stallAfterPieces = true;
        return response;
    });
    const RefusedPort refusing;
    QVERIFY(refusing.port() != 0);
    const QString closed = u"http://127.0.0.1:%1/v1"_s.arg(refusing.port());

    MemoryKeyStore keys;
    keys.keys.insert(AiProvider::other, u"sk-wrong"_s);
    keys.keys.insert(AiProvider::lmstudio, u"sk-wrong"_s);
    ModelDiscoveryService discovery;
    PricingCatalog catalog;
    auto failure = [&](AiProvider provider, const QString& address) {
        return failureOf(
            model_listing::list(requestAt(provider, address), true, keys, discovery, catalog));
    };
    QCOMPARE(failure(AiProvider::other, provider.baseUrl()),
             u"Couldn't authenticate with Other (OpenAI-compatible). Check your API key."_s);
    QCOMPARE(failure(AiProvider::other, server.baseUrl() + u"/html"_s),
             u"Couldn't load models from Other (OpenAI-compatible): The model listing is not "
             u"valid JSON: the server answered with an HTML page instead of JSON"_s);
    QCOMPARE(failure(AiProvider::lmstudio, server.baseUrl() + u"/stalled"_s),
             u"Couldn't reach LM Studio. Make sure it's running and the server URL is correct."_s);
    QCOMPARE(failure(AiProvider::lmstudio, closed),
             u"Couldn't reach LM Studio. Make sure it's running and the server URL is correct."_s);
    QCOMPARE(failure(AiProvider::other, closed),
             u"Couldn't reach Other (OpenAI-compatible). Check your connection."_s);
    // The wrong key was sent, yet no message repeats it.
    QVERIFY(server.requests().constFirst().headers.value("authorization").endsWith("sk-wrong"));
    qunsetenv("QUELLOR_AI_STALL_TIMEOUT_MS");
}

void TestProviderSettings::keyringAnswersDecideWhetherAListingRuns()
{
    LoopbackHttpServer server;
    FakeProvider local(server, Protocol::openAi);
    local.listing(listingOf({{u"local-model"_s, QString(), QString()}}));
    MemoryKeyStore keys;
    ModelDiscoveryService discovery;
    PricingCatalog catalog;

    // No key for a provider that needs one: discovery's own message, before any request.
    QCOMPARE(failureOf(
                 model_listing::list({AiProvider::openai, std::nullopt, ModelTierGroup::textVision},
                                     false, keys, discovery, catalog)),
             u"A OpenAI API key is required to list models."_s);
    QCOMPARE(server.requests().size(), 0);

    // A locked keyring says so for a provider that needs a key...
    keys.failure = u"The system keyring is locked, so API keys cannot be read or changed."_s;
    QCOMPARE(failureOf(
                 model_listing::list({AiProvider::openai, std::nullopt, ModelTierGroup::textVision},
                                     false, keys, discovery, catalog)),
             *keys.failure);
    // ...and a local server is listed without one.
    const auto models = awaitFuture(model_listing::list(
        requestAt(AiProvider::lmstudio, local.baseUrl()), false, keys, discovery, catalog));
    QCOMPARE(models.size(), 1);
    QCOMPARE(server.requests().constFirst().headers.value("authorization"), QByteArray());
    // Ollama takes no key at all: the keyring is not even asked.
    const int reads = keys.reads;
    model_listing::readKey(AiProvider::ollama, keys);
    QCOMPARE(keys.reads, reads);
}

void TestProviderSettings::connectionTestSaysWhatItFound()
{
    LoopbackHttpServer server;
    FakeProvider provider(server, Protocol::openAi, u"sk-good"_s);
    provider.listing(
        listingOf({{u"one"_s, QString(), QString()}, {u"two"_s, QString(), QString()}}));
    MemoryKeyStore keys;
    ModelDiscoveryService discovery;
    PricingCatalog catalog;
    const ModelConfig config =
        ModelConfig::forProvider(AiProvider::other).withBaseUrl(provider.baseUrl());
    const auto withoutKey =
        awaitFuture(model_listing::testConnection(config, keys, discovery, catalog));
    QCOMPARE(withoutKey,
             (model_listing::TestResult{
                 false,
                 u"Couldn't authenticate with Other (OpenAI-compatible). Check your API key."_s}));
    keys.keys.insert(AiProvider::other, u"sk-good"_s);
    QCOMPARE(awaitFuture(model_listing::testConnection(config, keys, discovery, catalog)),
             (model_listing::TestResult{true, u"Connected — 2 models available."_s}));
    provider.listing(R"({"data":[]})");
    QCOMPARE(awaitFuture(model_listing::testConnection(config, keys, discovery, catalog)),
             (model_listing::TestResult{true, u"Connected, but no models were found. Load or "
                                              u"install a model, then refresh."_s}));
}

QTEST_GUILESS_MAIN(TestProviderSettings)
#include "tst_provider_settings.moc"
