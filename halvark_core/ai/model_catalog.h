// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/model_tier.h"
#include "halvark_core/ai/ai_provider.h"

#include <QList>
#include <QString>

#include <optional>

// Which catalogue of default models applies; this program always works in textVision.
enum class ModelTierGroup { textVision, image };

namespace model_tier_group {
QString valueName(ModelTierGroup group);
QString label(ModelTierGroup group);
std::optional<ModelTierGroup> fromValueName(QStringView name);
} // namespace model_tier_group

struct CatalogModel {
    QString id;
    QString displayName;
    ModelTier tier;
};

// The default models per provider and tier.
namespace ModelCatalog {

QList<CatalogModel> modelsFor(AiProvider provider, ModelTierGroup group);
QList<CatalogModel> modelsForTier(AiProvider provider, ModelTier tier, ModelTierGroup group);
std::optional<CatalogModel> defaultModel(AiProvider provider, ModelTier tier, ModelTierGroup group);

} // namespace ModelCatalog
