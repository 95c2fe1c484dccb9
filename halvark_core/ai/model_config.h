// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/ai_provider.h"
#include "halvark_core/ai/model_catalog.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The user's choices for one provider. A tier that is missing, or that maps to none,
// uses the catalogue default.
struct ProviderConfig {
    QList<QPair<ModelTier, std::optional<QString>>> tierModels; // insertion order
    std::optional<QString> baseUrl;

    static ProviderConfig defaultsFor(AiProvider provider, ModelTierGroup group);
    // The entry for `tier`, if the map has one (its value may be none).
    std::optional<std::optional<QString>> entry(ModelTier tier) const;
    QString toString() const;

    // Maps compare entry by entry, whatever their order.
    friend bool operator==(const ProviderConfig& a, const ProviderConfig& b);
};

// Which provider is active and what the user chose for every provider selected so far,
// so switching back restores the earlier choices. Stored as JSON under ai_model_config.
struct ModelConfig {
    AiProvider activeProvider = AiProvider::gemini;
    QList<QPair<AiProvider, ProviderConfig>> providers; // insertion order
    ModelTierGroup group = ModelTierGroup::textVision;

    static ModelConfig forProvider(AiProvider provider);
    static ModelConfig initial() { return forProvider(AiProvider::gemini); }

    ProviderConfig activeConfig() const;
    std::optional<QString> modelFor(ModelTier tier) const;
    std::optional<QString> effectiveBaseUrl() const;
    std::optional<QString> baseUrlOverride() const { return activeConfig().baseUrl; }

    ModelConfig withProvider(AiProvider provider) const;
    ModelConfig withModel(ModelTier tier, const std::optional<QString>& modelId) const;
    ModelConfig withBaseUrl(const QString& url) const;

    // Compact JSON, keys in the stored order.
    QString toJson() const;
    // Accepts the current form and the older single-provider one; nothing when the text
    // is not a configuration this version can read.
    static std::optional<ModelConfig> parse(const QString& json);
    QString toString() const;

    friend bool operator==(const ModelConfig& a, const ModelConfig& b);

private:
    ModelConfig withActiveConfig(const ProviderConfig& config) const;
};
