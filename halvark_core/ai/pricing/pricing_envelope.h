// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/pricing/pricing_catalog.h"

#include <QString>

// The built-in catalogue and the cache share one format: {"meta": {...}, "providers":
// {pricing key: {model id: {"in": $/M, "out": $/M}}}}. The feed (models.dev's api.json)
// is reduced to the "providers" part of it.
namespace pricing_envelope {

// The prices of an envelope; empty for anything that is not one.
PricingTable parse(const QString& text);

// {pricing key: {model id: {"in", "out"}}} from the feed's providers and their models'
// "cost"; models without a numeric input or output price, and providers left without
// models, are dropped. Empty when the feed's top level is not an object.
std::optional<QString> trimFeed(QStringView feed);

} // namespace pricing_envelope
