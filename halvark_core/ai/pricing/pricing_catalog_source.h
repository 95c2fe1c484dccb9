// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/pricing/pricing_catalog.h"

#include <QDateTime>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Fills the shared catalogue from the built-in asset, then the cache file of the last
// download, then the public pricing feed, at most about once a day (with the entity
// tag, so an unchanged feed costs a 304). A malformed, empty or failed feed never
// replaces good prices.
class PricingCatalogSource : public QObject {
    Q_OBJECT

public:
    static inline const QString kBundledAsset =
        QStringLiteral(":/packages/halvark_core/assets/model_pricing.json");

    PricingCatalogSource(PricingCatalog& catalog, QString cacheFile, QString feedUrl,
                         QObject* parent = nullptr);

    // $XDG_DATA_HOME/halvark/quellor-text/model_pricing_cache.json
    static QString defaultCacheFile();

    void loadBundled();
    void loadCache();
    // loadCache(), then refreshIfStale().
    QFuture<void> warmUp();
    bool isStale() const;
    QFuture<void> refreshIfStale();
    // Completes when the refresh has ended (successfully or not); a call while one runs
    // returns a finished future at once.
    QFuture<void> refresh();

    std::optional<QDateTime> lastFetchedAt() const { return m_lastFetchedAt; }
    std::optional<QString> entityTag() const { return m_etag; }

    // Tests set the time and the deadline of a refresh.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
    void finishRefresh(const QByteArray& body, const std::optional<QString>& etag,
                       const QDateTime& fetchedAt);

    PricingCatalog& m_catalog;
    QString m_cacheFile;
    QString m_feedUrl;
    QNetworkAccessManager m_network;
    std::optional<QDateTime> m_lastFetchedAt;
    std::optional<QString> m_etag;
    bool m_refreshing = false;
    std::chrono::milliseconds m_timeout{15000}; // the whole exchange, not only silence
    std::function<QDateTime()> m_clock = [] {
        return QDateTime::currentDateTimeUtc();
    };
};
