// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/ai_provider.h"
#include "halvark_core/ai/chat/chat_client.h"
#include "halvark_core/ai/discovery/model_discovery_error.h"
#include "halvark_core/ai/model_catalog.h"
#include "halvark_core/ai/pricing/model_rate.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

struct DiscoveredModel {
    QString id;
    QString displayName;
    std::optional<ModelRate> rate;
    friend bool operator==(const DiscoveredModel&, const DiscoveredModel&) = default;
};

// Asks a provider which models it offers, keeps those of the wanted group, reads the
// listing's prices, sorts by name and remembers the list for the rest of the process.
// Every failure arrives as a ModelDiscoveryException with a message for the user.
class ModelDiscoveryService : public QObject {
    Q_OBJECT

public:
    using ClientFactory = std::function<std::unique_ptr<ChatClient>(
        AiProvider, const std::optional<QString>&, const std::optional<QString>&)>;

    explicit ModelDiscoveryService(QObject* parent = nullptr);
    ModelDiscoveryService(ClientFactory factory, QObject* parent = nullptr);

    QFuture<QList<DiscoveredModel>> discover(AiProvider provider,
                                             const std::optional<QString>& apiKey,
                                             const std::optional<QString>& baseUrl,
                                             bool forceRefresh = false,
                                             ModelTierGroup group = ModelTierGroup::textVision);

    // The per-million rate of a listing entry's "pricing" (prices per token as text or
    // numbers); none when neither price is usable. Negative prices (routers that price
    // per request, listed as "-1") count as no price.
    static std::optional<ModelRate> pricingFromModelExtra(const QJsonObject& extra);

    // provider|key|server|group; the key enters only as a digest.
    static QString cacheKey(AiProvider provider, const std::optional<QString>& apiKey,
                            const std::optional<QString>& baseUrl, ModelTierGroup group);

    // The kept models of a listing, sorted.
    static QList<DiscoveredModel> select(AiProvider provider, const QList<ListedModel>& listing,
                                         ModelTierGroup group);

private:
    ClientFactory m_factory;
    QHash<QString, QList<DiscoveredModel>> m_cache;
};
