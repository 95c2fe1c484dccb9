// SPDX-License-Identifier: MIT
#include "app/core/transforms/model_tier.h"

#include "app/core/enum_table.h"

namespace model_tier {
namespace {

// Ties each model tier to its stored name and its label in one table, which the list and the
// lookups in both directions read, so a new tier needs a row here and a larger table size.
constexpr EnumTable<ModelTier, 3> kTiers{{{
    {ModelTier::light, u"light", u"Light"},
    {ModelTier::standard, u"standard", u"Standard"},
    {ModelTier::advanced, u"advanced", u"Advanced"},
}}};

} // namespace

const QList<ModelTier>& all()
{
    static const QList<ModelTier> tiers = kTiers.values();
    return tiers;
}

QString label(ModelTier tier)
{
    return kTiers.label(tier);
}

QString valueName(ModelTier tier)
{
    return kTiers.name(tier);
}

std::optional<ModelTier> fromValueName(QStringView name)
{
    return kTiers.fromName(name);
}

} // namespace model_tier
