// SPDX-License-Identifier: MIT
#include "halvark_core/ai/model_catalog.h"

using namespace Qt::StringLiterals;

namespace model_tier_group {

// Answers which models a provider offers by default from a fixed table built into the code. Each
// lookup narrows the one before: modelsFor picks the rows, modelsForTier keeps one tier, and
// defaultModel takes the first of those. The group names are a stored format, since
// ModelConfig::toJson writes valueName and its parser reads the text back with fromValueName, so
// the two must stay in step.
QString valueName(ModelTierGroup group)
{
    return group == ModelTierGroup::image ? u"image"_s : u"textVision"_s;
}

QString label(ModelTierGroup group)
{
    return group == ModelTierGroup::image ? u"Image models"_s : u"Text & Vision models"_s;
}

// The match is exact, case included: "Image" gives none, and a stored configuration with such a
// group is then rejected as a whole.
std::optional<ModelTierGroup> fromValueName(QStringView name)
{
    if (name == u"textVision")
        return ModelTierGroup::textVision;
    if (name == u"image")
        return ModelTierGroup::image;
    return std::nullopt;
}

} // namespace model_tier_group

namespace ModelCatalog {

QList<CatalogModel> modelsFor(AiProvider provider, ModelTierGroup group)
{
    using T = ModelTier;
    // Only gemini has image rows, so any other provider gets an empty list and therefore no
    // default image model.
    if (group == ModelTierGroup::image) {
        if (provider != AiProvider::gemini)
            return {};
        return {{u"gemini-3.1-flash-lite-image"_s, u"Nano Banana 2 Lite"_s, T::light},
                {u"gemini-3.1-flash-image"_s, u"Nano Banana 2"_s, T::standard},
                {u"gemini-3-pro-image"_s, u"Nano Banana Pro"_s, T::advanced}};
    }
    switch (provider) {
    case AiProvider::openai:
        return {{u"gpt-4.1-nano"_s, u"GPT-4.1 Nano"_s, T::light},
                {u"gpt-4.1-mini"_s, u"GPT-4.1 Mini"_s, T::standard},
                {u"gpt-4.1"_s, u"GPT-4.1"_s, T::advanced}};
    case AiProvider::anthropic:
        return {{u"claude-haiku-4-5"_s, u"Claude Haiku 4.5"_s, T::light},
                {u"claude-sonnet-4-5"_s, u"Claude Sonnet 4.5"_s, T::standard},
                {u"claude-opus-4-8"_s, u"Claude Opus 4.8"_s, T::advanced}};
    case AiProvider::gemini:
        return {{u"gemini-3.1-flash-lite"_s, u"Gemini 3.1 Flash Lite"_s, T::light},
                {u"gemini-3.5-flash"_s, u"Gemini 3.5 Flash"_s, T::standard},
                {u"gemini-3.1-pro-preview"_s, u"Gemini 3.1 Pro (Preview)"_s, T::advanced}};
    case AiProvider::grok:
        return {{u"grok-4.20-0309-non-reasoning"_s, u"Grok 4.20 (Non-Reasoning)"_s, T::light},
                {u"grok-4.3"_s, u"Grok 4.3"_s, T::standard},
                {u"grok-4.5"_s, u"Grok 4.5"_s, T::advanced}};
    // AiProvider::other ends up here. Without rows there is no default, so ModelConfig::modelFor
    // returns none until the user has chosen a model.
    default:
        return {};
    }
}

QList<CatalogModel> modelsForTier(AiProvider provider, ModelTier tier, ModelTierGroup group)
{
    QList<CatalogModel> models;
    for (const CatalogModel& model : modelsFor(provider, group)) {
        if (model.tier == tier)
            models.append(model);
    }
    return models;
}

std::optional<CatalogModel> defaultModel(AiProvider provider, ModelTier tier, ModelTierGroup group)
{
    const QList<CatalogModel> models = modelsForTier(provider, tier, group);
    if (models.isEmpty())
        return std::nullopt;
    // Row order decides when several rows share a tier. For gemini, standard and textVision the
    // single match is gemini-3.5-flash.
    return models.front();
}

} // namespace ModelCatalog
