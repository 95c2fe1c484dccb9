// SPDX-License-Identifier: MIT
// AI benchmarks, driven by bench/run:
//   ai_bench serve                     a provider on the loopback interface; prints its port
//   ai_bench client URL                one streamed answer through the chat client
//   ai_bench accumulate URL            the same through the executor's AI path
//   ai_bench make-feed FILE MB         a pricing feed shaped like the public one
//   ai_bench trim FILE                 trims a feed (best of 5, ms)
//   ai_bench refresh-stall FILE        refreshes prices from a served feed; longest stall
//                                      of the event loop meanwhile
// The server answers POST /nN/v1/chat/completions with N deltas of ten characters each,
// as one OpenAI-style SSE body written as fast as the socket takes it; /pN/v1/... sends
// the same body in 1.5 KB writes.
#include "app/core/settings/preferences_store.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/state_container.h"
#include "app/services/transform_engine/transform_executor.h"
#include "app/services/transform_engine/transform_registry.h"
#include "app/services/transform_engine/transform_result_stream.h"
#include "halvark_core/ai/chat/openai_compatible_client.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/ai/pricing/pricing_catalog_source.h"
#include "halvark_core/ai/pricing/pricing_envelope.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/memory_key_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Measures streaming, feed trimming and price refreshing, one mode per process, chosen in
// `main()`. `serve()` is meant to run in a process of its own, so building and sending answers
// does not count towards the client's CPU time. The streaming modes share a pattern: start the
// clocks, send one request, spin the event loop until the stream ends, then let `report()` print
// one line. These sizes are the delta counts for which `serve()` registers routes, so a client URL
// must use one of them, as in /n50000/v1.
const int kSizes[] = {50000, 100000, 200000};

// User plus system time of the whole process, all threads included, since it started; callers
// subtract an earlier reading. Example: 1 s 500000 µs of user time and 0 s 250000 µs of system
// time give 1000 + 750 = 1750 ms.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

QByteArray sseBody(int deltas)
{
    QByteArray body;
    // One delta event takes 129 bytes, so 150 each also leaves room for the closing events and the
    // buffer never has to grow while it is filled.
    body.reserve(qsizetype(deltas) * 150);
    // i = 42 gives "w00000042 ". The modulo holds the number to eight digits, which keeps each
    // piece at the ten characters `report()` divides by.
    for (int i = 0; i < deltas; ++i) {
        // Ten characters: "w", eight digits, a space.
        const QByteArray piece =
            'w' + QByteArray::number(i % 100000000).rightJustified(8, '0') + ' ';
        body +=
            "data: {\"id\":\"c\",\"object\":\"chat.completion.chunk\",\"choices\":[{\"index\":0,"
            "\"delta\":{\"content\":\"";
        body += piece;
        body += "\"},\"finish_reason\":null}]}\n\n";
    }
    // The stream ends with a stop event, a usage event without choices that gives the delta count
    // as completion tokens, and the [DONE] marker.
    body += "data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n"
            "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":10,\"completion_tokens\":" +
            QByteArray::number(deltas) + "}}\n\ndata: [DONE]\n\n";
    return body;
}

int serve()
{
    LoopbackHttpServer server;
    for (int size : kSizes) {
        const QByteArray body = sseBody(size);
        // The handler outlives this loop pass, so it captures the body by value; QByteArray shares
        // its data, so that copies no megabytes.
        server.route("POST", "/n" + QByteArray::number(size) + "/v1/chat/completions",
                     [body](const LoopbackHttpServer::Request&) {
                         return LoopbackHttpServer::Response{
                             200, {{"content-type", "text/event-stream"}}, {body}};
                     });
        // The same answer trickling in: one write per 1.5 KB, each from its own turn of
        // the server's event loop, so the client sees thousands of reads.
        QList<QByteArray> pieces;
        // For 50000 deltas the body is a little over 6450000 bytes, which makes 4301 pieces.
        // `mid()` cuts the last one short at the end of the body.
        for (qsizetype at = 0; at < body.size(); at += 1500)
            pieces.append(body.mid(at, 1500));
        server.route("POST", "/p" + QByteArray::number(size) + "/v1/chat/completions",
                     [pieces](const LoopbackHttpServer::Request&) {
                         return LoopbackHttpServer::Response{
                             200, {{"content-type", "text/event-stream"}}, pieces, 0, true};
                     });
    }
    std::printf("%s\n", qPrintable(server.baseUrl()));
    // A piped stdout is buffered, and the event loop below does not return by itself; without the
    // flush a driver would wait for the address in vain.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Prints wall ms, CPU ms, pieces, characters and CPU microseconds per ten characters. Example: 500
// ms of CPU for 500000 characters is 500 * 1000 / 50000 = 10.000. With no characters the last
// figure is 0 instead of a division by zero. An error ends the process here with status 1, so the
// callers can return 0 after it.
void report(const QElapsedTimer& wall, double cpuStart, qint64 pieces, qint64 chars,
            const QString& error)
{
    const double cpu = cpuMs() - cpuStart;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(error));
        std::exit(1);
    }
    // Every chunk of the served answers carries ten characters.
    std::printf("%.1f %.1f %lld %lld %.3f\n", double(wall.nsecsElapsed()) / 1e6, cpu,
                static_cast<long long>(pieces), static_cast<long long>(chars),
                chars ? cpu * 1000 / (double(chars) / 10) : 0.0);
}

int client(const QString& url)
{
    OpenAiCompatibleClient chat(url, std::nullopt, {u"bench"_s});
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = cpuMs();
    ChatStream* stream = chat.streamChat({u"m"_s, u"system"_s, u"text"_s});
    qint64 pieces = 0;
    qint64 chars = 0;
    QString error;
    // The lambdas write to locals by reference, which works because the event loop below runs
    // inside this same call.
    QObject::connect(stream, &ChatStream::delta, [&](const QString& piece) {
        ++pieces;
        chars += piece.size();
    });
    QObject::connect(stream, &ChatStream::finished, qApp, &QCoreApplication::quit);
    QObject::connect(stream, &ChatStream::failed, [&](const QString& message) {
        error = message;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    report(wall, cpuStart, pieces, chars, error);
    return 0;
}

// The transport alone: the same request through QNetworkAccessManager, bytes discarded.
int raw(const QString& url)
{
    QNetworkAccessManager network;
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = cpuMs();
    QNetworkRequest request{QUrl(url + u"/chat/completions"_s)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    QNetworkReply* reply = network.post(request, QByteArray("{}"));
    qint64 bytes = 0;
    qint64 reads = 0;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        // Draining the reply at each signal keeps its buffer from collecting the whole body.
        bytes += reply->readAll().size();
        ++reads;
    });
    QObject::connect(reply, &QNetworkReply::finished, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // Reads and bytes stand in for pieces and characters, so the last figure is CPU time per ten
    // bytes, not per delta.
    report(wall, cpuStart, reads, bytes, QString());
    return 0;
}

// Builds a state container around temporary storage, an in-memory key store and a session-only
// model configuration pointing at `url`, then runs one transform through it. The setup happens
// before the clocks start and is not measured.
int accumulate(const QString& url)
{
    // Declared first, so it is destroyed last: the directory is removed after the store and the
    // state that use it.
    QTemporaryDir dir;
    PreferencesStore store(dir.filePath(u"prefs.conf"_s));
    PricingCatalog pricing;
    StateContainer state;
    state.overridePreferencesStore(&store);
    state.overrideDatabaseDirectory(dir.filePath(u"data"_s));
    state.overridePricingCatalog(&pricing);
    state.overrideApiKeyStore(std::make_unique<MemoryKeyStore>());
    state.modelConfigProvider().replaceForSession(ModelConfig::forProvider(AiProvider::lmstudio)
                                                      .withModel(ModelTier::standard, u"m"_s)
                                                      .withBaseUrl(url));
    // Kept in a named list because `formal` refers to the entry found in it.
    const QList<TransformDefinition> all = state.transformRegistryProvider().all();
    const TransformDefinition& formal = *findTransform(all, u"tone.formal");

    QElapsedTimer wall;
    wall.start();
    const double cpuStart = cpuMs();
    std::unique_ptr<TransformResultStream> stream(
        state.transformExecutorProvider().execute(formal, u"text"_s));
    qint64 values = 0;
    QObject::connect(stream.get(), &TransformResultStream::valueReady, [&] { ++values; });
    QObject::connect(stream.get(), &TransformResultStream::finished, qApp, &QCoreApplication::quit);
    // A failure only ends the loop; its text is read from the stream afterwards and handed to
    // `report()`.
    QObject::connect(stream.get(), &TransformResultStream::failed, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // The character count is the length of the last value, not a sum over the signals as in
    // `client()`.
    report(wall, cpuStart, values, stream->lastValue().value_or(QString()).size(),
           stream->error() ? stream->error()->text() : QString());
    return 0;
}

// Writes one JSON object with as many 60-model providers as the size needs. The prices are random,
// so two runs with the same arguments give different files.
int makeFeed(const QString& path, int megabytes)
{
    // Providers with models carrying the fields the public feed has, about `megabytes`.
    QByteArray out = "{";
    auto* random = QRandomGenerator::global();
    int provider = 0;
    // The size is checked between providers, so the file ends up over the target by at most about
    // one provider.
    while (out.size() < qsizetype(megabytes) * 1024 * 1024) {
        if (provider > 0)
            out += ',';
        out += "\"provider-" + QByteArray::number(provider) + "\":{\"id\":\"provider-" +
               QByteArray::number(provider) +
               "\",\"env\":[\"KEY\"],\"npm\":\"@ai-sdk/x\",\"name\":\"Provider\",\"doc\":"
               "\"https://example.com/docs\",\"models\":{";
        for (int m = 0; m < 60; ++m) {
            if (m > 0)
                out += ',';
            const QByteArray id =
                "model-" + QByteArray::number(provider) + "-" + QByteArray::number(m);
            out += "\"" + id + "\":{\"id\":\"" + id + "\",\"name\":\"Model " +
                   QByteArray::number(m) +
                   "\",\"attachment\":true,\"reasoning\":false,\"tool_call\":true,"
                   "\"temperature\":true,\"knowledge\":\"2025-01\",\"release_date\":"
                   "\"2025-03-01\",\"last_updated\":\"2025-06-01\",\"modalities\":{\"input\":"
                   "[\"text\",\"image\"],\"output\":[\"text\"]},\"open_weights\":false,";
            // Leaves 9 of the 60 models (0, 7, ... 56) without a cost, so the feed also has
            // entries that carry no price. Input prices run from 0.01 to 29.99, output prices from
            // 0.01 to 89.99.
            if (m % 7 != 0)
                out +=
                    "\"cost\":{\"input\":" + QByteArray::number(random->bounded(1, 3000) / 100.0) +
                    ",\"output\":" + QByteArray::number(random->bounded(1, 9000) / 100.0) +
                    ",\"cache_read\":0.1},";
            out += "\"limit\":{\"context\":200000,\"output\":8192}}";
        }
        out += "}}";
        ++provider;
    }
    out += "}";
    QFile file(path);
    // A short write counts as a failure too, so a truncated feed is not reported as made.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return 1;
    return 0;
}

int trim(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    // Larger than any real run, so the first pass replaces it.
    double best = 1e18;
    qsizetype size = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The UTF-8 decoding is inside the timed part, so the result covers bytes to trimmed text.
        const auto trimmed = pricing_envelope::trimFeed(QString::fromUtf8(bytes));
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        // A printed size of -1 means that the trimming gave no result.
        size = trimmed ? trimmed->size() : -1;
    }
    std::printf("%.1f %lld\n", best, static_cast<long long>(size));
    return 0;
}

// Reads the feed into memory first, so disk access is not part of the measured refresh.
int refreshStall(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray feed = file.readAll();
    LoopbackHttpServer server;
    server.route("GET", "/api.json", [feed](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{200, {{"content-type", "application/json"}}, {feed}};
    });
    QTemporaryDir dir;
    PricingCatalog catalog;
    PricingCatalogSource source(catalog, dir.filePath(u"cache.json"_s),
                                server.baseUrl() + u"/api.json"_s);
    // A 1 ms ticker on the event loop: the longest gap between ticks is the longest stall.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // An idle loop records gaps of about 1 ms; if something blocks it for 40 ms, the next tick
        // comes late and records about 40.
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    ticker.start();
    QElapsedTimer wall;
    wall.start();
    // Started after the ticker, so work done directly inside `refresh()` delays the first tick and
    // counts as a stall. With `qApp` as context the continuation runs on the main thread.
    source.refresh().then(qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    // Wall ms, longest stall in ms, and the number of rates in the catalog, which shows whether
    // prices were loaded.
    std::printf("%.1f %.1f %lld\n", double(wall.nsecsElapsed()) / 1e6, double(longest) / 1e6,
                static_cast<long long>(catalog.rates().size()));
    return 0;
}

} // namespace

// Picks the mode by name and exact argument count; a mismatch falls through to the usage text and
// status 2. The application object comes first because the modes need its event loop.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // `value()` returns a default string when no mode was given, where indexing would be out of
    // range.
    const QString mode = args.value(1);
    if (mode == u"serve")
        return serve();
    if (mode == u"client" && args.size() == 3)
        return client(args[2]);
    if (mode == u"raw" && args.size() == 3)
        return raw(args[2]);
    if (mode == u"accumulate" && args.size() == 3)
        return accumulate(args[2]);
    if (mode == u"make-feed" && args.size() == 4)
        return makeFeed(args[2], args[3].toInt());
    if (mode == u"trim" && args.size() == 3)
        return trim(args[2]);
    if (mode == u"refresh-stall" && args.size() == 3)
        return refreshStall(args[2]);
    std::fprintf(stderr, "usage: ai_bench serve | client URL | accumulate URL | make-feed FILE MB "
                         "| trim FILE | refresh-stall FILE\n");
    return 2;
}
