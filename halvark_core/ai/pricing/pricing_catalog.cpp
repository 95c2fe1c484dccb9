// SPDX-License-Identifier: MIT
#include "halvark_core/ai/pricing/pricing_catalog.h"

#include "app/core/text/text_lines.h"

using namespace Qt::StringLiterals;

namespace {

// Finds the price of a model by the provider's pricing key and the model id, and turns token
// counts into dollars. Token rates live in m_rates, which mergeRates extends and replaceAll swaps
// out, both emitting changed; image prices are a constant table that neither touches. An estimate
// of 0 can mean free or unknown, and isCostTracked tells the two apart.
struct ImagePrice {
    const char16_t* pricingKey;
    const char16_t* modelId;
    double perImage;
};

// Ids are compared in full, so a preview id needs its own row even at the same price.
constexpr ImagePrice kImagePrices[] = {
    {u"google", u"gemini-3.1-flash-lite-image", 0.02},
    {u"google", u"gemini-3.1-flash-image", 0.039},
    {u"google", u"gemini-3.1-flash-image-preview", 0.039},
    {u"google", u"gemini-3-pro-image", 0.134},
    {u"google", u"gemini-3-pro-image-preview", 0.134},
    {u"google", u"gemini-2.5-flash-image", 0.039},
};

} // namespace

std::optional<ModelRate> PricingCatalog::rateFor(AiProvider provider, const QString& modelId) const
{
    const QString key = ai_provider::info(provider).pricingKey;
    if (const auto models = m_rates.constFind(key); models != m_rates.constEnd()) {
        if (const auto rate = models->constFind(modelId); rate != models->constEnd())
            return *rate;
    }
    // For a named provider a miss is final: another provider's price for the same id is not
    // borrowed.
    if (provider != AiProvider::other)
        return std::nullopt;
    // A custom endpoint serves somebody's model: priced only when exactly one provider
    // lists that id.
    std::optional<ModelRate> found;
    int listings = 0;
    for (const auto& models : m_rates) {
        if (const auto rate = models.constFind(modelId); rate != models.constEnd()) {
            found = *rate;
            ++listings;
        }
    }
    // Two listings give none even when their prices agree, and so does no listing at all.
    return listings == 1 ? found : std::nullopt;
}

std::optional<ImageRate> PricingCatalog::imageRateFor(AiProvider provider,
                                                      const QString& modelId) const
{
    const QString key = ai_provider::info(provider).pricingKey;
    for (const ImagePrice& price : kImagePrices) {
        if (key == QStringView(price.pricingKey) && modelId == QStringView(price.modelId))
            return ImageRate{price.perImage};
    }
    return std::nullopt;
}

bool PricingCatalog::isCostTracked(AiProvider provider, const QString& modelId) const
{
    // A local provider or a blank id counts as tracked without a lookup, so false always means
    // that a named model of a non-local provider has no rate.
    if (ai_provider::info(provider).isLocal || text::trimmed(modelId).isEmpty())
        return true;
    return rateFor(provider, modelId).has_value();
}

bool PricingCatalog::isImageCostTracked(AiProvider provider, const QString& modelId) const
{
    if (ai_provider::info(provider).isLocal || text::trimmed(modelId).isEmpty())
        return true;
    return imageRateFor(provider, modelId).has_value();
}

double PricingCatalog::estimateCost(AiProvider provider, const QString& modelId, qint64 inputTokens,
                                    qint64 outputTokens) const
{
    // Checked before the lookup, so a local provider costs nothing even if a rate was merged under
    // its pricing key.
    if (ai_provider::info(provider).isLocal)
        return 0;
    const std::optional<ModelRate> rate = rateFor(provider, modelId);
    if (!rate)
        return 0;
    // At 2.5 in and 10 out, 500000 input and 100000 output tokens cost 1.25 + 1 = 2.25 dollars.
    return (double(inputTokens) / 1000000) * rate->inputPerMillion +
           (double(outputTokens) / 1000000) * rate->outputPerMillion;
}

void PricingCatalog::mergeRates(AiProvider provider, const QHash<QString, ModelRate>& rates)
{
    // Leaving early avoids both a needless signal and an empty table for the provider, which the
    // lookup below would create.
    if (rates.isEmpty())
        return;
    QHash<QString, ModelRate>& models = m_rates[ai_provider::info(provider).pricingKey];
    // Rates for known ids are overwritten; the provider's other models keep theirs.
    for (auto it = rates.constBegin(); it != rates.constEnd(); ++it)
        models.insert(it.key(), it.value());
    emit changed();
}

// Nothing of the old table survives, including rates added by mergeRates, and an empty table
// clears all token prices.
void PricingCatalog::replaceAll(const PricingTable& rates)
{
    m_rates = rates;
    emit changed();
}
