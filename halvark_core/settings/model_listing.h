// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/ai_provider.h"
#include "halvark_core/ai/discovery/model_discovery_service.h"
#include "halvark_core/ai/model_catalog.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

class ApiKeyStore;
class PricingCatalog;
struct ModelConfig;

// Listing a provider's models for the AI Models page: the key from the keyring, the
// discovery service's listing, and its prices merged into the catalogue.
namespace model_listing {

struct Request {
    AiProvider provider = AiProvider::openai;
    std::optional<QString> baseUrl; // the effective server address
    ModelTierGroup group = ModelTierGroup::textVision;
};

// What the page lists for: the active provider of `config`.
Request requestFor(const ModelConfig& config);

// The key a listing sends: none for a provider that takes none. A keyring that cannot be
// read fails the read only for a provider that needs a key; the others list without one.
QFuture<std::optional<QString>> readKey(AiProvider provider, ApiKeyStore& keys);

// The key, then the listing (cached unless forced), then its prices into the catalogue,
// which happens even when whoever asked has gone. Fails with a ModelDiscoveryException, or
// a KeyStoreError when the keyring cannot give a key the provider needs.
QFuture<QList<DiscoveredModel>> list(const Request& request, bool forceRefresh, ApiKeyStore& keys,
                                     ModelDiscoveryService& discovery, PricingCatalog& catalog);

// The words a failed listing shows: the discovery or keyring message as it stands.
QString failureMessage(const std::exception_ptr& error);

struct TestResult {
    bool success = false;
    QString message;
    friend bool operator==(const TestResult&, const TestResult&) = default;
};

// "Test connection": a forced listing; success names the number of models found.
QFuture<TestResult> testConnection(const ModelConfig& config, ApiKeyStore& keys,
                                   ModelDiscoveryService& discovery, PricingCatalog& catalog);

} // namespace model_listing
