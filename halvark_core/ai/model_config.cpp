// SPDX-License-Identifier: MIT
#include "halvark_core/ai/model_config.h"

#include "app/core/json/json_document.h"
#include "app/core/json/json_writer.h"
#include "app/core/text/text_lines.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using json::JsonDocument;
using json::NodeType;
using Node = JsonDocument::NodeIndex;

// Reads, changes and writes the user's model choices. ModelConfig::parse looks for activeProvider
// to pick the reader for the current or the older JSON form, and toJson writes the current form
// only. The with... methods leave the object alone and return a changed copy; edits to a model or
// address take activeConfig, alter it and put it back through withActiveConfig. Lookups prefer the
// stored choice and fall back to ModelCatalog or to the provider's default address.
bool isNullOrAbsent(const JsonDocument& doc, const std::optional<Node>& node)
{
    return !node || doc.type(*node) == NodeType::null;
}

// Text or null; anything else fails.
std::optional<std::optional<QString>> textOrNull(const JsonDocument& doc, Node node)
{
    // The outer optional says whether the node was acceptable, the inner one holds the value. JSON
    // null is therefore a success with an empty inner value, while a number gives an empty outer
    // one.
    if (doc.type(node) == NodeType::null)
        return std::optional<QString>();
    if (doc.type(node) == NodeType::string)
        return std::optional<QString>(doc.stringValue(node));
    return std::nullopt;
}

// Strict reader: one unknown tier name or one model that is neither text nor null rejects the
// entry, and fromJson then rejects the whole configuration. An absent or null tierModels is fine
// and leaves the list empty.
std::optional<ProviderConfig> providerConfigFromJson(const JsonDocument& doc, Node object)
{
    if (doc.type(object) != NodeType::object)
        return std::nullopt;
    ProviderConfig config;
    const auto tierModels = doc.member(object, u"tierModels");
    if (!isNullOrAbsent(doc, tierModels)) {
        if (doc.type(*tierModels) != NodeType::object)
            return std::nullopt;
        for (std::uint32_t i = 0; i < doc.size(*tierModels); ++i) {
            const auto tier =
                model_tier::fromValueName(doc.stringValue(doc.memberName(*tierModels, i)));
            const auto model = textOrNull(doc, doc.memberValue(*tierModels, i));
            if (!tier || !model)
                return std::nullopt;
            config.tierModels.append({*tier, *model});
        }
    }
    // Absent and null both end as no address of the user's own; any other value that is not text
    // fails.
    const auto baseUrl = doc.member(object, u"baseUrl");
    if (baseUrl) {
        const auto text = textOrNull(doc, *baseUrl);
        if (!text)
            return std::nullopt;
        config.baseUrl = *text;
    }
    return config;
}

// Only activeProvider is required. The active provider need not appear under providers, because
// activeConfig then supplies the catalogue defaults.
std::optional<ModelConfig> fromJson(const JsonDocument& doc, Node object)
{
    ModelConfig config;
    const auto active = doc.member(object, u"activeProvider");
    if (!active || doc.type(*active) != NodeType::string)
        return std::nullopt;
    const auto provider = ai_provider::fromKey(doc.stringValue(*active));
    if (!provider)
        return std::nullopt;
    config.activeProvider = *provider;

    const auto providers = doc.member(object, u"providers");
    if (!isNullOrAbsent(doc, providers)) {
        if (doc.type(*providers) != NodeType::object)
            return std::nullopt;
        for (std::uint32_t i = 0; i < doc.size(*providers); ++i) {
            const auto key = ai_provider::fromKey(doc.stringValue(doc.memberName(*providers, i)));
            const auto entry = providerConfigFromJson(doc, doc.memberValue(*providers, i));
            // An unknown provider key fails the parse instead of being dropped, so a later save
            // cannot silently lose that provider's choices.
            if (!key || !entry)
                return std::nullopt;
            config.providers.append({*key, *entry});
        }
    }

    const auto group = doc.member(object, u"group");
    if (!isNullOrAbsent(doc, group)) {
        // A value that is not text is turned into none here, so the check below rejects it
        // together with unknown names. An absent or null group never gets this far and keeps
        // textVision.
        const auto value = doc.type(*group) == NodeType::string
                               ? model_tier_group::fromValueName(doc.stringValue(*group))
                               : std::nullopt;
        if (!value)
            return std::nullopt;
        config.group = *value;
    }
    return config;
}

// The older single-provider form: {"provider", "tierModels"}.
std::optional<ModelConfig> fromLegacyJson(const JsonDocument& doc, Node object)
{
    // More lenient than the current form: a missing, non-text or unknown provider becomes gemini
    // instead of failing.
    AiProvider provider = AiProvider::gemini;
    if (const auto key = doc.member(object, u"provider"); key && doc.type(*key) == NodeType::string)
        provider = ai_provider::fromKey(doc.stringValue(*key)).value_or(AiProvider::gemini);
    ProviderConfig entry;
    const auto tierModels = doc.member(object, u"tierModels");
    if (tierModels && doc.type(*tierModels) == NodeType::object) {
        for (std::uint32_t i = 0; i < doc.size(*tierModels); ++i) {
            const auto tier =
                model_tier::fromValueName(doc.stringValue(doc.memberName(*tierModels, i)));
            // Unknown tiers are skipped before their value is looked at, so a bad value matters
            // only under a known tier, where it fails the parse.
            if (!tier)
                continue;
            const auto model = textOrNull(doc, doc.memberValue(*tierModels, i));
            if (!model)
                return std::nullopt;
            entry.tierModels.append({*tier, *model});
        }
    }
    // The result has the current shape with this provider as its single entry, so the next toJson
    // writes the current form.
    return ModelConfig{provider, {{provider, entry}}, ModelTierGroup::textVision};
}

QString optionalText(const std::optional<QString>& text)
{
    return text ? *text : u"null"_s;
}

} // namespace

// Equal sizes plus a one-way lookup are enough as long as each tier occurs once per list, which
// withModel maintains by replacing an existing entry.
bool operator==(const ProviderConfig& a, const ProviderConfig& b)
{
    if (a.baseUrl != b.baseUrl || a.tierModels.size() != b.tierModels.size())
        return false;
    return std::all_of(a.tierModels.begin(), a.tierModels.end(), [&b](const auto& entry) {
        // The extra optional layer keeps "no entry" apart from "entry with no model". A light
        // entry mapped to none does not equal a list that lacks light.
        return b.entry(entry.first) == std::optional<std::optional<QString>>(entry.second);
    });
}

// Providers are matched by key, so two configurations whose providers were selected in a different
// order are equal, although their JSON differs.
bool operator==(const ModelConfig& a, const ModelConfig& b)
{
    if (a.activeProvider != b.activeProvider || a.group != b.group ||
        a.providers.size() != b.providers.size())
        return false;
    return std::all_of(a.providers.begin(), a.providers.end(), [&b](const auto& entry) {
        return std::any_of(b.providers.begin(), b.providers.end(), [&entry](const auto& other) {
            return other.first == entry.first && other.second == entry.second;
        });
    });
}

// Tiers without a catalogue model get no entry. For anthropic the light tier becomes
// claude-haiku-4-5; for grok in the image group the list stays empty.
ProviderConfig ProviderConfig::defaultsFor(AiProvider provider, ModelTierGroup group)
{
    ProviderConfig config;
    for (const ModelTier tier : model_tier::all()) {
        if (const auto model = ModelCatalog::defaultModel(provider, tier, group))
            config.tierModels.append({tier, model->id});
    }
    return config;
}

// An empty outer optional means the tier has no entry; an empty inner one means the entry exists
// but names no model.
std::optional<std::optional<QString>> ProviderConfig::entry(ModelTier tier) const
{
    for (const auto& [t, model] : tierModels) {
        if (t == tier)
            return model;
    }
    return std::nullopt;
}

QString ProviderConfig::toString() const
{
    QStringList models;
    for (const auto& [tier, model] : tierModels)
        models.append(model_tier::valueName(tier) + u": "_s + optionalText(model));
    return u"ProviderConfig(tierModels: {"_s + models.join(u", "_s) + u"}, baseUrl: "_s +
           optionalText(baseUrl) + u")"_s;
}

ModelConfig ModelConfig::forProvider(AiProvider provider)
{
    return {provider,
            {{provider, ProviderConfig::defaultsFor(provider, ModelTierGroup::textVision)}},
            ModelTierGroup::textVision};
}

// Returns a copy. Defaults built here for a provider without an entry are not stored until an edit
// passes them to withActiveConfig.
ProviderConfig ModelConfig::activeConfig() const
{
    for (const auto& [provider, config] : providers) {
        if (provider == activeProvider)
            return config;
    }
    return ProviderConfig::defaultsFor(activeProvider, group);
}

std::optional<QString> ModelConfig::modelFor(ModelTier tier) const
{
    // Both a missing entry and an entry mapped to none fall through to the catalogue. With gemini
    // active and standard mapped to none, the answer is gemini-3.5-flash.
    if (const auto chosen = activeConfig().entry(tier); chosen && *chosen)
        return **chosen;
    if (const auto model = ModelCatalog::defaultModel(activeProvider, tier, group))
        return model->id;
    return std::nullopt;
}

std::optional<QString> ModelConfig::effectiveBaseUrl() const
{
    const ProviderConfig active = activeConfig();
    return active.baseUrl ? active.baseUrl : ai_provider::info(activeProvider).defaultBaseUrl;
}

// Replaces the entry in place, because the list order is the order toJson writes; a provider
// without an entry goes to the end.
ModelConfig ModelConfig::withActiveConfig(const ProviderConfig& config) const
{
    ModelConfig copy = *this;
    for (auto& [provider, entry] : copy.providers) {
        if (provider == activeProvider) {
            entry = config;
            return copy;
        }
    }
    copy.providers.append({activeProvider, config});
    return copy;
}

ModelConfig ModelConfig::withProvider(AiProvider provider) const
{
    ModelConfig copy = *this;
    copy.activeProvider = provider;
    const bool known =
        std::any_of(providers.begin(), providers.end(),
                    [provider](const auto& entry) { return entry.first == provider; });
    // A provider selected before keeps its earlier choices. A new one gets the default ids written
    // out as entries, and modelFor returns those stored ids from then on without asking the
    // catalogue.
    if (!known)
        copy.providers.append({provider, ProviderConfig::defaultsFor(provider, group)});
    return copy;
}

// Passing none does not remove the tier's entry but maps it to none, which makes modelFor use the
// catalogue default again.
ModelConfig ModelConfig::withModel(ModelTier tier, const std::optional<QString>& modelId) const
{
    ProviderConfig config = activeConfig();
    bool replaced = false;
    for (auto& [t, model] : config.tierModels) {
        if (t == tier) {
            model = modelId;
            replaced = true;
        }
    }
    if (!replaced)
        config.tierModels.append({tier, modelId});
    return withActiveConfig(config);
}

ModelConfig ModelConfig::withBaseUrl(const QString& url) const
{
    ProviderConfig config = activeConfig();
    const QString trimmed = text::trimmed(url).toString();
    // Blank input clears the user's address: "  " is trimmed to nothing and stored as none, so
    // effectiveBaseUrl returns the provider's default.
    config.baseUrl = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    return withActiveConfig(config);
}

// The key names and the value names used here are what fromJson looks up, so a change on one side
// needs the same change on the other.
QString ModelConfig::toJson() const
{
    QString out;
    json::JsonWriter w(out, json::JsonWriter::Style::compact);
    w.beginObject();
    w.key(u"activeProvider");
    w.string(ai_provider::key(activeProvider));
    w.key(u"providers");
    w.beginObject();
    for (const auto& [provider, config] : providers) {
        w.key(ai_provider::key(provider));
        w.beginObject();
        w.key(u"tierModels");
        w.beginObject();
        for (const auto& [tier, model] : config.tierModels) {
            w.key(model_tier::valueName(tier));
            // A tier mapped to none is written as null rather than left out, so the entry survives
            // a round trip and the configuration read back compares equal.
            if (model)
                w.string(*model);
            else
                w.null();
        }
        w.endObject();
        w.key(u"baseUrl");
        if (config.baseUrl)
            w.string(*config.baseUrl);
        else
            w.null();
        w.endObject();
    }
    w.endObject();
    w.key(u"group");
    w.string(model_tier_group::valueName(group));
    w.endObject();
    return out;
}

std::optional<ModelConfig> ModelConfig::parse(const QString& text)
{
    const JsonDocument doc = JsonDocument::parse(text);
    // Validity is tested first, so the root is examined only in a document that parsed.
    if (!doc.isValid() || doc.type(doc.root()) != NodeType::object)
        return std::nullopt;
    // Presence alone decides, not the type. A numeric activeProvider goes to fromJson and fails
    // there, while "{}" counts as the older form and yields gemini with no stored choices.
    if (doc.member(doc.root(), u"activeProvider"))
        return fromJson(doc, doc.root());
    return fromLegacyJson(doc, doc.root());
}

QString ModelConfig::toString() const
{
    QStringList entries;
    for (const auto& [provider, config] : providers)
        entries.append(ai_provider::key(provider) + u": "_s + config.toString());
    return u"ModelConfig(activeProvider: "_s + ai_provider::key(activeProvider) +
           u", providers: {"_s + entries.join(u", "_s) + u"}, group: "_s +
           model_tier_group::valueName(group) + u")"_s;
}
