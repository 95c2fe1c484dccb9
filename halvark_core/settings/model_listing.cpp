// SPDX-License-Identifier: MIT
#include "halvark_core/settings/model_listing.h"

#include "app/core/exception_text.h"
#include "halvark_core/ai/model_config.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/api_keys/api_key_store.h"
#include "halvark_core/settings/provider_settings_rules.h"

using namespace Qt::StringLiterals;

namespace model_listing {

// Turns a configuration into a chain of futures: read the key, ask the discovery service, merge
// the prices, return the models. A failure at one step skips the later ones and travels down the
// chain to the caller, where failureMessage() makes it readable. testConnection() runs the same
// chain but ends in a plain result instead of a failure.
Request requestFor(const ModelConfig& config)
{
    return {config.activeProvider, config.effectiveBaseUrl(), config.group};
}

QFuture<std::optional<QString>> readKey(AiProvider provider, ApiKeyStore& keys)
{
    const AiProviderInfo& info = ai_provider::info(provider);
    if (!info.acceptsApiKey)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    QFuture<std::optional<QString>> key = keys.getKey(provider);
    // Only a KeyStoreError becomes "no key"; another kind of exception still fails the read.
    if (!info.requiresApiKey)
        key = key.onFailed([](const KeyStoreError&) { return std::optional<QString>(); });
    return key;
}

QFuture<QList<DiscoveredModel>> list(const Request& request, bool forceRefresh, ApiKeyStore& keys,
                                     ModelDiscoveryService& discovery, PricingCatalog& catalog)
{
    // The services are the contexts of the two steps, so each step runs in the thread of the
    // object it uses. unwrap() flattens the future that discover() returns inside the first step.
    return readKey(request.provider, keys)
        .then(&discovery,
              [request, forceRefresh, &discovery](const std::optional<QString>& key) {
                  return discovery.discover(request.provider, key, request.baseUrl, forceRefresh,
                                            request.group);
              })
        .unwrap()
        .then(&catalog,
              [provider = request.provider, &catalog](const QList<DiscoveredModel>& models) {
                  provider_settings::mergeDiscoveredPricing(catalog, provider, models);
                  return models;
              });
}

// The exception is rethrown to find its type, so the pointer must not be null.
QString failureMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ModelDiscoveryException& failure) {
        return failure.message();
    } catch (const KeyStoreError& failure) {
        return failure.message();
    } catch (...) {
        return exceptionText(std::current_exception());
    }
}

QFuture<TestResult> testConnection(const ModelConfig& config, ApiKeyStore& keys,
                                   ModelDiscoveryService& discovery, PricingCatalog& catalog)
{
    return list(requestFor(config), true, keys, discovery, catalog)
        .then([](const QList<DiscoveredModel>& models) {
            return TestResult{true, provider_settings::connectedMessage(models.size())};
        })
        .onFailed([] {
            // Handles a failure from any earlier step, so callers need no failure handler of their
            // own for these.
            return TestResult{false, failureMessage(std::current_exception())};
        });
}

} // namespace model_listing
