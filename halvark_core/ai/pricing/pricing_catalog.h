// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/ai_provider.h"
#include "halvark_core/ai/pricing/model_rate.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// Pricing key -> model id -> rate.
using PricingTable = QHash<QString, QHash<QString, ModelRate>>;

// Token prices per provider and model, and the cost estimates made from them. Observers
// are told after every change.
class PricingCatalog : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The provider's own price; for the custom endpoint, the one provider that lists the
    // model, if exactly one does.
    std::optional<ModelRate> rateFor(AiProvider provider, const QString& modelId) const;
    std::optional<ImageRate> imageRateFor(AiProvider provider, const QString& modelId) const;
    bool isCostTracked(AiProvider provider, const QString& modelId) const;
    bool isImageCostTracked(AiProvider provider, const QString& modelId) const;
    // US dollars; 0 for local providers and unknown models.
    double estimateCost(AiProvider provider, const QString& modelId, qint64 inputTokens,
                        qint64 outputTokens) const;

    void mergeRates(AiProvider provider, const QHash<QString, ModelRate>& rates);
    void replaceAll(const PricingTable& rates);
    const PricingTable& rates() const { return m_rates; }

signals:
    void changed();

private:
    PricingTable m_rates;
};
