// SPDX-License-Identifier: MIT
#include "halvark_core/ai/pricing/pricing_catalog_source.h"

#include "app/core/json/json_writer.h"
#include "app/core/text/utf8_codec.h"
#include "halvark_core/ai/pricing/pricing_envelope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// Supplies the price catalogue from a bundled file, a cache file and a network feed. Each load
// replaces the whole table, so loadBundled belongs before warmUp, which loads the cache and then
// refreshes if the prices are older than this limit. A refresh downloads the feed, trims it on a
// worker, stores it as the new cache and publishes it. m_lastFetchedAt and m_etag describe the
// last accepted feed, and m_refreshing admits one refresh at a time. Failures are only logged.
constexpr qint64 kStaleAfterMs = 24LL * 60 * 60 * 1000;

// The error text is set only when the file cannot be opened, so callers read it only after getting
// none.
std::optional<QString> readText(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

QFuture<void> finished()
{
    return QtFuture::makeReadyFuture();
}

} // namespace

// The catalogue is a QObject and cannot be copied; it is used by reference and must outlive this
// object.
PricingCatalogSource::PricingCatalogSource(PricingCatalog& catalog, QString cacheFile,
                                           QString feedUrl, QObject* parent)
    : QObject(parent)
    , m_catalog(catalog)
    , m_cacheFile(std::move(cacheFile))
    , m_feedUrl(std::move(feedUrl))
{
}

QString PricingCatalogSource::defaultCacheFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           u"/halvark/quellor-text/model_pricing_cache.json"_s;
}

void PricingCatalogSource::loadBundled()
{
    QString error;
    const std::optional<QString> text = readText(kBundledAsset, &error);
    if (!text) {
        qInfo().noquote() << u"[pricing] bundled asset load failed: "_s + error;
        return;
    }
    m_catalog.replaceAll(pricing_envelope::parse(*text));
}

void PricingCatalogSource::loadCache()
{
    // No cache yet is a normal state, so it is not logged as a failure.
    if (!QFileInfo::exists(m_cacheFile))
        return;
    QString error;
    const std::optional<QString> text = readText(m_cacheFile, &error);
    if (!text) {
        qInfo().noquote() << u"[pricing] cache load failed: "_s + error;
        return;
    }
    const PricingTable rates = pricing_envelope::parse(*text);
    // Leaving before the time and etag are taken over matters too: an unusable cache must not
    // count as fresh, nor have its etag answered with "not modified".
    if (rates.isEmpty())
        return; // the built-in prices stay
    // The text is parsed a second time because the price table carries no metadata.
    const QJsonObject meta =
        QJsonDocument::fromJson(text->toUtf8()).object().value(u"meta").toObject();
    const QDateTime fetched =
        QDateTime::fromString(meta.value(u"fetched_at").toString(), Qt::ISODateWithMs);
    // A missing or unreadable time becomes none, which isStale treats as stale.
    m_lastFetchedAt = fetched.isValid() ? std::optional<QDateTime>(fetched) : std::nullopt;
    const QJsonValue etag = meta.value(u"etag");
    m_etag = etag.isString() ? std::optional<QString>(etag.toString()) : std::nullopt;
    m_catalog.replaceAll(rates);
}

QFuture<void> PricingCatalogSource::warmUp()
{
    loadCache();
    return refreshIfStale();
}

bool PricingCatalogSource::isStale() const
{
    if (!m_lastFetchedAt)
        return true;
    // Prices exactly 24 hours old still count as fresh; one millisecond more makes them stale.
    return m_lastFetchedAt->msecsTo(m_clock()) > kStaleAfterMs;
}

QFuture<void> PricingCatalogSource::refreshIfStale()
{
    return isStale() ? refresh() : finished();
}

QFuture<void> PricingCatalogSource::refresh()
{
    // A second caller gets a finished future at once and does not wait for the running refresh.
    if (m_refreshing)
        return finished();
    m_refreshing = true;
    // QPromise can only be moved, so a shared pointer lets the handlers below hold it together
    // until the last one is done.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();

    QNetworkRequest request{QUrl(m_feedUrl)};
    request.setRawHeader("accept", "application/json");
    // With the etag the server can answer 304 and send no body when the feed has not changed.
    if (m_etag)
        request.setRawHeader("if-none-match", m_etag->toUtf8());
    QNetworkReply* reply = m_network.get(request);
    // The whole exchange has one deadline: a feed that trickles in keeps no refresh
    // running (and later ones blocked) for longer than that.
    auto timedOut = std::make_shared<bool>(false);
    // The reply is the timer's context object, so once the reply is deleted the timer no longer
    // fires on it.
    QTimer::singleShot(m_timeout, reply, [reply, timedOut] {
        *timedOut = true;
        // The flag has to be set before this call, because abort() makes the reply emit finished
        // and the handler recognises the deadline by the flag.
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, done, timedOut] {
        reply->deleteLater();
        // Every path must end here. Otherwise m_refreshing stays true, which blocks later
        // refreshes, and the caller's future never finishes. The future finishes the same way
        // after success and failure.
        const auto end = [this, done] {
            m_refreshing = false;
            done->finish();
        };
        if (*timedOut) {
            qInfo().noquote() << u"[pricing] refresh failed: no complete answer within "_s +
                                     QString::number(m_timeout.count() / 1000.0) + u" s"_s;
            return end();
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means that no HTTP answer arrived. A 404 also sets a reply error but has a
        // status, so it goes on to be logged by its code below.
        if (reply->error() != QNetworkReply::NoError && status == 0) {
            qInfo().noquote() << u"[pricing] refresh failed: "_s + reply->errorString();
            return end();
        }
        if (status == 304) {
            // The prices in use are confirmed as current, so only the time in memory moves; the
            // cache file is not rewritten.
            m_lastFetchedAt = m_clock();
            return end();
        }
        if (status != 200) {
            qInfo().noquote() << u"[pricing] refresh: "_s + m_feedUrl + u" -> "_s +
                                     QString::number(status);
            return end();
        }
        // The header, the time and the body are taken now, because the reply is already due for
        // deletion when the worker finishes.
        const QByteArray etagHeader = reply->rawHeader("etag");
        const std::optional<QString> etag =
            etagHeader.isEmpty() ? std::nullopt
                                 : std::optional<QString>(QString::fromUtf8(etagHeader));
        const QDateTime fetchedAt = m_clock();
        // The feed is large: it is reduced to prices on a worker before anything else.
        QtConcurrent::run([body = reply->readAll()] {
            return pricing_envelope::trimFeed(QString::fromUtf8(body));
        }).then(this, [this, etag, fetchedAt, end](const std::optional<QString>& trimmed) {
            // Runs in this object's thread because then() has it as context, so the members and
            // the catalogue are not touched from the worker.
            if (!trimmed)
                qInfo().noquote() << u"[pricing] refresh failed: the feed is not a JSON object"_s;
            else
                finishRefresh(trimmed->toUtf8(), etag, fetchedAt);
            // Comes after finishRefresh, so whoever waits for the future finds the new prices
            // already in the catalogue.
            end();
        });
    });
    return future;
}

void PricingCatalogSource::finishRefresh(const QByteArray& providers,
                                         const std::optional<QString>& etag,
                                         const QDateTime& fetchedAt)
{
    QString meta;
    json::JsonWriter w(meta, json::JsonWriter::Style::compact);
    w.beginObject();
    w.key(u"source");
    w.string(m_feedUrl);
    w.key(u"fetched_at");
    // Must stay in the format that loadCache parses, or each start would treat the cache as stale.
    w.string(fetchedAt.toUTC().toString(Qt::ISODateWithMs));
    if (etag) {
        w.key(u"etag");
        w.string(*etag);
    }
    w.endObject();
    // The trimmed providers are JSON already and are inserted as they are. Parsing the finished
    // envelope below means the catalogue gets the same prices that loadCache will later read from
    // the file.
    const QString envelope =
        u"{\"meta\":"_s + meta + u",\"providers\":"_s + QString::fromUtf8(providers) + u'}';

    const PricingTable rates = pricing_envelope::parse(envelope);
    if (rates.isEmpty())
        return; // nothing priced: keep what we have, write nothing
    // A failed write is logged but does not stop the update: the new prices still reach the
    // catalogue and are merely absent after a restart.
    if (!QDir().mkpath(QFileInfo(m_cacheFile).path())) {
        qInfo().noquote() << u"[pricing] cache write failed: cannot create "_s +
                                 QFileInfo(m_cacheFile).path();
    } else {
        // QSaveFile replaces the target only on commit, so a write that fails halfway leaves the
        // previous cache intact.
        QSaveFile file(m_cacheFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(text::encodeUtf8(envelope)) < 0 ||
            !file.commit())
            qInfo().noquote() << u"[pricing] cache write failed: "_s + file.errorString();
    }
    m_lastFetchedAt = fetchedAt;
    m_etag = etag;
    m_catalog.replaceAll(rates);
}
