// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/model_tier.h"
#include "halvark_core/ai/ai_provider.h"
#include "halvark_core/ai/model_catalog.h"

#include <QList>
#include <QString>

#include <optional>

class PricingCatalog;
struct DiscoveredModel;

// The words and rules of the AI Models page, apart from its widgets.
namespace provider_settings {

inline constexpr char16_t kPageNote[] = u"Bring your own API key. Text is sent directly to your "
                                        u"chosen provider — never through Halvark servers.";
inline constexpr char16_t kProviderLabel[] = u"AI Provider";
inline constexpr char16_t kSelectModel[] = u"Select a model…";
inline constexpr char16_t kCostUntracked[] =
    u"We don't have pricing for this model, so API costs won't be tracked in your usage summary.";
inline constexpr char16_t kKeySaved[] = u"Key saved";
inline constexpr char16_t kOptionalKey[] =
    u"Optional — only needed if this endpoint requires authentication.";
inline constexpr char16_t kServerUrl[] = u"Server URL";
inline constexpr char16_t kTestConnection[] = u"Test connection";
inline constexpr char16_t kTesting[] = u"Testing…";
// The example shown for a provider without a default address.
inline constexpr char16_t kExampleBaseUrl[] = u"http://localhost:8000/v1";

// "Light Model"
QString tierTitle(ModelTier tier);
// "OpenAI API Key", "Enter your OpenAI API key"
QString apiKeyLabel(AiProvider provider);
QString apiKeyPlaceholder(AiProvider provider);

// The server-address field's hint and the line under it.
QString baseUrlPlaceholder(AiProvider provider);
QString baseUrlHelp(AiProvider provider);
// Why the text cannot be the server address, or none when it can. Blank text is fine (the
// default applies). Only http and https are taken, with a host, and never a user name or
// password: the address is kept in the plain settings file and shown on screen.
std::optional<QString> baseUrlProblem(const QString& text);

// The key field's text as it is stored: trimmed (a pasted key often brings a line break),
// or why it cannot be a key at all.
struct KeyEntry {
    QString key; // empty: the stored key is removed
    std::optional<QString> problem;
};
KeyEntry keyFromField(const QString& text);

// "Connected — 3 models available."
QString connectedMessage(qsizetype modelCount);

// Whether the catalogue can price the model in this group.
bool isCostTracked(const PricingCatalog& catalog, AiProvider provider, const QString& modelId,
                   ModelTierGroup group);
// The price shown beside a model in the picker: the image price for the image group, the
// token price otherwise; empty without one.
QString priceLabel(const PricingCatalog& catalog, AiProvider provider, const QString& modelId,
                   ModelTierGroup group);
// The prices that came with a listing go into the catalogue at once.
void mergeDiscoveredPricing(PricingCatalog& catalog, AiProvider provider,
                            const QList<DiscoveredModel>& models);

} // namespace provider_settings
