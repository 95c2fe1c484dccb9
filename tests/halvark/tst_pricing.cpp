// SPDX-License-Identifier: MIT
#include "halvark_core/ai/model_catalog.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/ai/pricing/pricing_catalog_source.h"
#include "halvark_core/ai/pricing/pricing_envelope.h"
#include "tests/support/loopback_http_server.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Follows model prices from JSON text to a cost estimate. pricing_envelope reads stored tables and
// trims the much larger feed, PricingCatalog answers lookups, and PricingCatalogSource fills the
// catalogue from built-in data, a cache file or an HTTP feed. A successful refresh replaces the
// prices and writes the cache along with the entity tag and the fetch time, which later decide
// whether to ask again and how. Server and client share the test's thread, so a refresh makes
// progress only while QTRY_VERIFY spins the event loop. Tests that depend on age or duration set
// the source's clock or timeout.
class TestPricing : public QObject {
    Q_OBJECT

private slots:
    void parsesEnvelopes();
    void trimsTheFeed();
    void looksUpRates();
    void estimatesAndLabels();
    void loadsTheBuiltInCatalogue();
    void ignoresABadCache();
    void refreshesWithTheEntityTag();
    void keepsPricesWhenTheFeedFails();
    void stalenessAndSingleFlight();
    void aTricklingFeedEndsAtTheDeadline();

private:
    static QString write(const QString& path, const QByteArray& content);
};

// Overwrites the file if it exists. A failed open ends the program, because the checks that follow
// would otherwise run against a file that is not there.
QString TestPricing::write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The data is flushed when file goes out of scope on return, so a caller can load the path
    // straight away.
    file.write(content);
    return path;
}

void TestPricing::parsesEnvelopes()
{
    const PricingTable table = pricing_envelope::parse(
        uR"({"meta":{"x":1},"providers":{"openai":{"a":{"in":2,"out":8.5},"b":{"in":1},"c":{},"d":3},
            "empty":{"z":{"in":"2"}},"bad":7}})"_s);
    // "empty" vanishes because its single price is a string, not a number, which leaves it without
    // models; "bad" vanishes because it is not an object.
    QCOMPARE(table.size(), 1);
    // "a" and "b" stay. "c" has no price and "d" is a bare number, so both are skipped without
    // spoiling their neighbours.
    QCOMPARE(table[u"openai"_s].size(), 2);
    QCOMPARE(table[u"openai"_s][u"a"_s], (ModelRate{2, 8.5}));
    // A missing "out" counts as 0 as long as "in" is there.
    QCOMPARE(table[u"openai"_s][u"b"_s], (ModelRate{1, 0}));
    // A wrong root, a wrong "providers" type and broken JSON all give an empty table, so callers
    // have to treat empty as nothing usable.
    QVERIFY(pricing_envelope::parse(u"[1]"_s).isEmpty());
    QVERIFY(pricing_envelope::parse(u"{\"providers\":[]}"_s).isEmpty());
    QVERIFY(pricing_envelope::parse(u"not json"_s).isEmpty());
}

void TestPricing::trimsTheFeed()
{
    // The feed nests provider, "models", model id and "cost". Trimming keeps the input and output
    // prices and drops everything else, such as names and "cache_read".
    const auto trimmed = pricing_envelope::trimFeed(
        uR"({"openai":{"id":"openai","models":{"gpt-x":{"name":"X","cost":{"input":2,"output":8,"cache_read":0.5}},
             "only-in":{"cost":{"input":1.25}},"free":{"cost":{"input":0,"output":0}},"none":{"cost":{}},
             "no-cost":{"name":"n"}}},
            "nobody":{"models":{"m":{"name":"m"}}},"weird":{"models":[]},"ignored":5})"_s);
    QVERIFY(trimmed);
    // Compared as exact text, so key order and compact form count too. The feed's order is kept:
    // "free" stays last, where sorted keys would put it first. It also survives with prices of 0,
    // while "none", with an empty cost, does not.
    QCOMPARE(
        *trimmed,
        uR"({"openai":{"gpt-x":{"in":2,"out":8},"only-in":{"in":1.25,"out":0},"free":{"in":0,"out":0}}})"_s);
    // Unlike parse(), a root that is no object or broken JSON gives no value at all, which differs
    // from a valid feed that contains no prices.
    QVERIFY(!pricing_envelope::trimFeed(u"[]"_s));
    QVERIFY(!pricing_envelope::trimFeed(u"{"_s));
}

void TestPricing::looksUpRates()
{
    PricingCatalog catalog;
    // The table maps provider name to model id to a pair of input and output prices. "shared" is
    // listed by two providers at the same price on purpose.
    catalog.replaceAll({{u"openai"_s, {{u"shared"_s, {1, 2}}, {u"only-openai"_s, {3, 4}}}},
                        {u"anthropic"_s, {{u"shared"_s, {1, 2}}}},
                        {u"google"_s, {{u"gemini-x"_s, {0.5, 1}}}}});
    // Gemini's rates are stored under the name "google", so the lookup has to translate the
    // provider.
    QCOMPARE(catalog.rateFor(AiProvider::gemini, u"gemini-x"_s), (ModelRate{0.5, 1}));
    QVERIFY(!catalog.rateFor(AiProvider::openai, u"Only-openai"_s)); // exact ids
    // The custom endpoint borrows a price only when exactly one provider lists the id.
    QCOMPARE(catalog.rateFor(AiProvider::other, u"only-openai"_s), (ModelRate{3, 4}));
    // Both listings agree on {1, 2}, and still nothing is borrowed: the number of providers
    // decides, not whether their prices differ.
    QVERIFY(!catalog.rateFor(AiProvider::other, u"shared"_s));
    // Ollama has no rates in this table, yet any id counts as tracked.
    QVERIFY(catalog.isCostTracked(AiProvider::ollama, u"anything"_s));
    // A blank id counts as tracked, whereas an unknown one, below, does not.
    QVERIFY(catalog.isCostTracked(AiProvider::openai, u"  "_s));
    QVERIFY(!catalog.isCostTracked(AiProvider::openai, u"unknown"_s));
    // The table above holds token prices only, so image prices are kept apart from it and survive
    // replaceAll().
    QCOMPARE(catalog.imageRateFor(AiProvider::gemini, u"gemini-3.1-flash-image"_s)->perImage,
             0.039);
    QVERIFY(!catalog.imageRateFor(AiProvider::openai, u"gemini-3.1-flash-image"_s));

    // Attached after replaceAll(), so it counts nothing but the merges below. An empty merge must
    // not announce a change.
    QSignalSpy changes(&catalog, &PricingCatalog::changed);
    catalog.mergeRates(AiProvider::openrouter, {});
    QCOMPARE(changes.size(), 0);
    catalog.mergeRates(AiProvider::openrouter, {{u"a/b"_s, {1, 1}}});
    QCOMPARE(changes.size(), 1);
    QVERIFY(catalog.rateFor(AiProvider::openrouter, u"a/b"_s));
}

void TestPricing::estimatesAndLabels()
{
    PricingCatalog catalog;
    // Ollama gets a price of 9 here so that its estimate of 0 below proves the stored rate is
    // ignored.
    catalog.replaceAll({{u"openai"_s, {{u"m"_s, {2.5, 10}}}}, {u"ollama"_s, {{u"m"_s, {9, 9}}}}});
    // 1500 × 2.5 / 1,000,000 = 0.00375 for input plus 500 × 10 / 1,000,000 = 0.005 for output
    // gives 0.00875.
    QCOMPARE(catalog.estimateCost(AiProvider::openai, u"m"_s, 1500, 500), 0.00875);
    QCOMPARE(catalog.estimateCost(AiProvider::ollama, u"m"_s, 1500, 500), 0.0);
    // An unknown model also costs 0, so a zero alone does not mean free; isCostTracked() tells the
    // two apart.
    QCOMPARE(catalog.estimateCost(AiProvider::openai, u"unknown"_s, 1500, 500), 0.0);
    QCOMPARE((ModelRate{0, 0}).label(), u"Free"_s);
    QCOMPARE((ModelRate{0.15, 0.6}).label(), u"$0.15 / $0.6"_s);
    QCOMPARE((ModelRate{2.5, 10}).label(), u"$2.5 / $10"_s);
    QCOMPARE(formatMoney(0.075), u"$0.075"_s);
    // Four decimals survive here, while 0.00001 below is too small to show and becomes "$0".
    QCOMPARE(formatMoney(0.0375), u"$0.0375"_s);
    QCOMPARE(formatMoney(0.00001), u"$0"_s);
    QCOMPARE((ImageRate{0.039}).label(), u"$0.039 / image"_s);
    QCOMPARE((ImageRate{0.02}).label(), u"$0.02 / image"_s);
}

void TestPricing::loadsTheBuiltInCatalogue()
{
    PricingCatalog catalog;
    QTemporaryDir dir;
    // The constructor wants a cache path and an address, but neither is used here because nothing
    // is refreshed or read from the cache.
    PricingCatalogSource source(catalog, dir.filePath(u"cache.json"_s),
                                u"http://127.0.0.1:9/none"_s);
    source.loadBundled();
    // Every model the catalogue offers has a price of its own, so no default run is
    // recorded at $0 and counted as untracked.
    int models = 0;
    for (const AiProvider p : ai_provider::all()) {
        for (const CatalogModel& model : ModelCatalog::modelsFor(p, ModelTierGroup::textVision)) {
            QVERIFY2(catalog.rateFor(p, model.id), qPrintable(model.id));
            ++models;
        }
        // Image models are priced per image and looked up separately, so a token rate would not
        // satisfy this check.
        for (const CatalogModel& model : ModelCatalog::modelsFor(p, ModelTierGroup::image)) {
            QVERIFY2(catalog.imageRateFor(p, model.id), qPrintable(model.id));
            ++models;
        }
    }
    // Guards against the loops passing because the lists are empty. The number has to change
    // whenever the catalogue gains or loses a model.
    QCOMPARE(models, 15);
    QCOMPARE(catalog.rateFor(AiProvider::anthropic, u"claude-opus-4-8"_s), (ModelRate{5, 25}));
    QCOMPARE(catalog.rateFor(AiProvider::grok, u"grok-4.5"_s), (ModelRate{2, 6}));
}

void TestPricing::ignoresABadCache()
{
    QTemporaryDir dir;
    PricingCatalog catalog;
    PricingCatalogSource source(catalog, dir.filePath(u"cache.json"_s), u"http://127.0.0.1:9/x"_s);
    source.loadBundled();
    // Counts providers, not models, since the outer level of the table is keyed by provider.
    const qsizetype bundled = catalog.rates().size();
    write(dir.filePath(u"cache.json"_s),
          R"({"meta":{"fetched_at":"2026-12-14T00:00:00.000Z"},"providers":{}})");
    // Well-formed JSON without prices must not wipe the built-in table, and its fetch time is not
    // adopted either.
    source.loadCache();
    QCOMPARE(catalog.rates().size(), bundled);
    QVERIFY(!source.lastFetchedAt());
    write(dir.filePath(u"cache.json"_s), "garbage");
    source.loadCache();
    QCOMPARE(catalog.rates().size(), bundled);

    write(dir.filePath(u"cache.json"_s),
          R"({"meta":{"source":"s","fetched_at":"2026-12-14T05:00:00.000Z","etag":"\"v1\""},
              "providers":{"openai":{"only":{"in":1,"out":2}}}})");
    source.loadCache();
    // A usable cache replaces the table instead of merging into it, so its single provider is all
    // that remains.
    QCOMPARE(catalog.rates().size(), 1);
    // The quotes are part of the entity tag and have to survive, because the tag goes back to the
    // server unchanged.
    QCOMPARE(source.entityTag(), u"\"v1\""_s);
    QCOMPARE(source.lastFetchedAt(), QDateTime(QDate(2026, 12, 14), QTime(5, 0), Qt::UTC));
}

void TestPricing::refreshesWithTheEntityTag()
{
    LoopbackHttpServer server;
    server.route("GET", "/api.json", [](const LoopbackHttpServer::Request& request) {
        if (request.headers.value("if-none-match") == "\"v2\"")
            return LoopbackHttpServer::Response{304, {}, {}};
        // The body arrives in two pieces, neither of which is valid JSON alone, so the source has
        // to join them before parsing.
        return LoopbackHttpServer::Response{
            200,
            {{"content-type", "application/json"}, {"etag", "\"v2\""}},
            {R"({"openai":{"models":{"gpt-z":{"cost":{"input":1,"output":4}}}},)",
             R"("google":{"models":{"g":{"cost":{"input":0.5}}}}})"}};
    });
    QTemporaryDir dir;
    // Neither "sub" nor "dir" exists yet. Opening a file does not create folders, so the refresh
    // has to do it.
    const QString cache = dir.filePath(u"sub/dir/cache.json"_s);
    PricingCatalog catalog;
    PricingCatalogSource source(catalog, cache, server.baseUrl() + u"/api.json"_s);
    QDateTime now(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    // Captures now by reference, so changing the variable later moves the source's clock without
    // waiting.
    source.setClock([&now] { return now; });
    // The server and the reply both live on this thread's event loop: wait by spinning it.
    QFuture<void> refresh = source.refresh();
    QTRY_VERIFY(refresh.isFinished());
    QVERIFY(!source.isStale());
    QCOMPARE(catalog.rateFor(AiProvider::openai, u"gpt-z"_s), (ModelRate{1, 4}));
    QCOMPARE(source.entityTag(), u"\"v2\""_s);

    QFile file(cache);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject meta = QJsonDocument::fromJson(file.readAll()).object()[u"meta"].toObject();
    QCOMPARE(meta.keys().size(), 3);
    QCOMPARE(meta[u"etag"].toString(), u"\"v2\""_s);
    // Written from the injected clock, in UTC with milliseconds, the same form loadCache() reads.
    QCOMPARE(meta[u"fetched_at"].toString(), u"2026-12-14T09:00:00.000Z"_s);

    // A day later the tag is sent, the 304 keeps the prices and makes them fresh again.
    now = now.addDays(1).addSecs(1);
    QVERIFY(source.isStale());
    // A marker the feed does not contain: reloading the table would remove it, so its survival
    // shows that the 304 left the prices alone.
    catalog.mergeRates(AiProvider::openai, {{u"merged"_s, {1, 1}}});
    QFuture<void> again = source.refreshIfStale();
    QTRY_VERIFY(again.isFinished());
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().back().headers.value("if-none-match"), QByteArray("\"v2\""));
    QVERIFY(!source.isStale());
    QVERIFY(catalog.rateFor(AiProvider::openai, u"merged"_s)); // untouched by a 304
}

void TestPricing::keepsPricesWhenTheFeedFails()
{
    LoopbackHttpServer server;
    int calls = 0;
    // The answer depends on how many requests have arrived: a server error, then HTML, then valid
    // JSON whose only model has an empty cost.
    server.route("GET", "/api.json", [&calls](const LoopbackHttpServer::Request&) {
        ++calls;
        if (calls == 1)
            return LoopbackHttpServer::Response{500, {}, {"oops"}};
        if (calls == 2)
            return LoopbackHttpServer::Response{200, {}, {"<html>not json</html>"}};
        return LoopbackHttpServer::Response{
            200, {}, {R"({"openai":{"models":{"m":{"cost":{}}}}})"}};
    });
    QTemporaryDir dir;
    const QString cache = dir.filePath(u"cache.json"_s);
    PricingCatalog catalog;
    PricingCatalogSource source(catalog, cache, server.baseUrl() + u"/api.json"_s);
    source.loadBundled();
    // A copy of the whole table, so the comparisons below would notice a changed price and not
    // just a missing provider.
    const PricingTable bundled = catalog.rates();
    // A 500, HTML instead of JSON, and a feed without a single price: the first two are
    // logged; none of them touches the prices or writes the cache.
    const QStringList logged{
        u"^\\[pricing\\] refresh: http://127\\.0\\.0\\.1:\\d+/api\\.json -> 500$"_s,
        u"^\\[pricing\\] refresh failed: "_s, QString()};
    for (const QString& message : logged) {
        // Has to be registered before the refresh starts. QTest also fails the test if an
        // announced message never appears.
        if (!message.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(message));
        QFuture<void> refresh = source.refresh();
        QTRY_VERIFY(refresh.isFinished());
        // A failed attempt does not count as a fetch, so the next refreshIfStale() would try
        // again.
        QVERIFY(source.isStale());
        QCOMPARE(catalog.rates(), bundled);
        QVERIFY(!QFile::exists(cache));
    }

    // No server at all: the refresh fails and is logged.
    PricingCatalogSource offline(catalog, cache, u"http://127.0.0.1:1/api.json"_s);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^\\[pricing\\] refresh failed: "_s));
    QFuture<void> refresh = offline.refresh();
    QTRY_VERIFY(refresh.isFinished());
    QCOMPARE(catalog.rates(), bundled);
}

void TestPricing::stalenessAndSingleFlight()
{
    LoopbackHttpServer server;
    server.route("GET", "/api.json", [](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response{
            200, {}, {R"({"openai":{"models":{"m":{"cost":{"input":1,"output":1}}}}})"}};
        // The pause keeps the first request under way while the second refresh() is called.
        response.pauseMs = 50;
        return response;
    });
    QTemporaryDir dir;
    PricingCatalog catalog;
    PricingCatalogSource source(catalog, dir.filePath(u"c.json"_s),
                                server.baseUrl() + u"/api.json"_s);
    QDateTime now(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    source.setClock([&now] { return now; });
    QFuture<void> first = source.refresh();
    // This future is finished before any prices have arrived, so a finished refresh does not by
    // itself mean fresh prices.
    QVERIFY(source.refresh().isFinished()); // returns at once while one runs
    QTRY_VERIFY(first.isFinished());
    QCOMPARE(server.requests().size(), 1);
    now = now.addDays(1); // exactly 24 hours: not stale
    // The limit is exclusive: an age of exactly 24 hours is still fresh, one millisecond more is
    // stale.
    QVERIFY(!source.isStale());
    now = now.addMSecs(1);
    QVERIFY(source.isStale());
}

void TestPricing::aTricklingFeedEndsAtTheDeadline()
{
    // Never silent for long, never done: one piece every 50 ms for five seconds.
    LoopbackHttpServer server;
    // "{", 100 blanks and "}" make 102 pieces, and with 50 ms between them the complete answer
    // takes about five seconds.
    server.route("GET", "/api.json", [](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response{200, {}, {"{"}};
        for (int i = 0; i < 100; ++i)
            response.pieces.append(" ");
        response.pieces.append("}");
        response.pauseMs = 50;
        response.chunked = true;
        return response;
    });
    QTemporaryDir dir;
    PricingCatalog catalog;
    PricingCatalogSource source(catalog, dir.filePath(u"c.json"_s),
                                server.baseUrl() + u"/api.json"_s);
    // The gaps of 50 ms are far below 400 ms, so a limit on silence would never strike; the limit
    // has to cover the whole answer.
    source.setTimeout(std::chrono::milliseconds(400));
    QTest::ignoreMessage(QtInfoMsg, "[pricing] refresh failed: no complete answer within 0.4 s");
    QFuture<void> refresh = source.refresh();
    // Waits less than the five seconds the feed needs, so finishing in time proves the refresh was
    // cut off and did not simply complete.
    QTRY_VERIFY_WITH_TIMEOUT(refresh.isFinished(), 4000);
    QVERIFY(source.isStale());
    // The refresh no longer counts as running: the next one asks again.
    QTest::ignoreMessage(QtInfoMsg, "[pricing] refresh failed: no complete answer within 0.4 s");
    QFuture<void> again = source.refresh();
    // Were the first refresh still counted as running, this call would return a finished future at
    // once and send no second request.
    QVERIFY(!again.isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(again.isFinished(), 4000);
    QCOMPARE(server.requests().size(), 2);
}

QTEST_GUILESS_MAIN(TestPricing)
#include "tst_pricing.moc"
