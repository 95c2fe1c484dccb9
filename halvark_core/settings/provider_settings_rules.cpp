// SPDX-License-Identifier: MIT
#include "halvark_core/settings/provider_settings_rules.h"

#include "halvark_core/ai/discovery/model_discovery_service.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace provider_settings {

// Makes the texts and applies the checks of the provider settings, as free functions that keep no
// state between calls. The checks on typed text return the message to show, or none when the text
// is acceptable, so the caller decides how to present it. The price functions choose between image
// and token prices by the tier's group. mergeDiscoveredPricing is the one that changes something:
// it passes the prices of a listing to the catalogue.
QString tierTitle(ModelTier tier)
{
    return model_tier::label(tier) + u" Model"_s;
}

QString apiKeyLabel(AiProvider provider)
{
    return ai_provider::displayName(provider) + u" API Key"_s;
}

QString apiKeyPlaceholder(AiProvider provider)
{
    return u"Enter your "_s + ai_provider::displayName(provider) + u" API key"_s;
}

// A provider without a default address gets the example instead, so the hint is there either way.
QString baseUrlPlaceholder(AiProvider provider)
{
    return ai_provider::info(provider).defaultBaseUrl.value_or(QString::fromUtf16(kExampleBaseUrl));
}

QString baseUrlHelp(AiProvider provider)
{
    if (const auto address = ai_provider::info(provider).defaultBaseUrl)
        return u"Leave blank to use the default ("_s + *address + u")."_s;
    return u"Enter the full base URL, ending in /v1 (e.g. "_s +
           QString::fromUtf16(kExampleBaseUrl) + u")."_s;
}

std::optional<QString> baseUrlProblem(const QString& text)
{
    // Blank text has to pass before the parsing, because an empty QUrl counts as invalid.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return u"Enter a web address that starts with http:// or https://, such as "_s +
               QString::fromUtf16(kExampleBaseUrl) + u'.';
    if (!url.userInfo().isEmpty() ||
        trimmed.section(u"://"_s, 1).section(u'/', 0, 0).contains(u'@'))
        return u"Leave the user name and password out of the address: it is kept in the settings "
               u"file as plain text. Put a key in the API key field instead."_s;
    return std::nullopt;
}

KeyEntry keyFromField(const QString& text)
{
    // Trimming first drops a line break at either end without complaint, so only one inside the
    // key is refused. Blank text becomes an empty key with no problem, as the loop then has
    // nothing to check.
    const QString key = text.trimmed();
    // The line and paragraph separators have Unicode categories of their own, so the control
    // character test alone would let them through.
    for (const QChar c : key) {
        // A line break inside a key would end the request's header early.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return {key, u"The key has a line break or another invisible character inside it. "
                         u"Paste the key alone and save again."_s};
    }
    return {key, std::nullopt};
}

QString connectedMessage(qsizetype modelCount)
{
    if (modelCount == 0)
        return u"Connected, but no models were found. Load or install a model, then refresh."_s;
    return u"Connected — "_s + QString::number(modelCount) + u' ' +
           (modelCount == 1 ? u"model"_s : u"models"_s) + u" available."_s;
}

bool isCostTracked(const PricingCatalog& catalog, AiProvider provider, const QString& modelId,
                   ModelTierGroup group)
{
    return group == ModelTierGroup::image ? catalog.isImageCostTracked(provider, modelId)
                                          : catalog.isCostTracked(provider, modelId);
}

QString priceLabel(const PricingCatalog& catalog, AiProvider provider, const QString& modelId,
                   ModelTierGroup group)
{
    // Without a rate the text is empty, which ModelPickerListModel takes as the sign to leave the
    // price out.
    if (group == ModelTierGroup::image) {
        const auto rate = catalog.imageRateFor(provider, modelId);
        return rate ? rate->label() : QString();
    }
    const auto rate = catalog.rateFor(provider, modelId);
    return rate ? rate->label() : QString();
}

void mergeDiscoveredPricing(PricingCatalog& catalog, AiProvider provider,
                            const QList<DiscoveredModel>& models)
{
    // Models without a rate are left out rather than entered as free. If an id comes twice, the
    // later rate replaces the earlier one.
    QHash<QString, ModelRate> rates;
    for (const DiscoveredModel& model : models) {
        if (model.rate)
            rates.insert(model.id, *model.rate);
    }
    catalog.mergeRates(provider, rates);
}

} // namespace provider_settings
