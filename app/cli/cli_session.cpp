// SPDX-License-Identifier: MIT
#include "app/cli/cli_session.h"

#include "app/core/settings/preferences_store.h"
#include "app/providers/state_container.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/ai/pricing/pricing_catalog_source.h"
#include "halvark_core/ai/remote_endpoints.h"

// Holds what one command was given and opens the user's state on the first call of state().
// UserState keeps the preferences, the prices and the container that uses them together until the
// session ends.
struct CliSession::UserState {
    UserState()
        : store(PreferencesStore::defaultFilePath())
        , pricingSource(pricing, PricingCatalogSource::defaultCacheFile(),
                        remote_endpoints::pricingFeed())
    {
        pricingSource.loadBundled();
        pricingSource.loadCache();
        // The container gets these objects before state() can return it to a command.
        state.overridePreferencesStore(&store);
        state.overridePricingCatalog(&pricing);
        state.overridePricingCatalogSource(&pricingSource);
    }

    PreferencesStore store;
    PricingCatalog pricing;
    // Built with a reference to the catalogue, so it must be declared after it.
    PricingCatalogSource pricingSource;
    StateContainer state; // last: its holders use the three above
};

CliSession::CliSession(QStringList operands, QMap<QString, QString> options)
    : m_operands(std::move(operands))
    , m_options(std::move(options))
{
}

// Defined here because deleting UserState needs its full type, which the header only names.
CliSession::~CliSession() = default;

std::optional<QString> CliSession::value(const QString& option) const
{
    const auto found = m_options.constFind(option);
    if (found == m_options.constEnd())
        return std::nullopt;
    return *found;
}

StateContainer& CliSession::state()
{
    if (!m_state)
        m_state = std::make_unique<UserState>();
    return m_state->state;
}
