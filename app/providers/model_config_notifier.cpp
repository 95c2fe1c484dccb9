// SPDX-License-Identifier: MIT
#include "app/providers/model_config_notifier.h"

#include "app/core/settings/preferences_store.h"

namespace {

// Keeps the model configuration as JSON text under one preference key: stored() falls back to the
// initial configuration both when no text is stored and when parsing gives nothing, and
// setConfig() updates the held value before it starts the write.
ModelConfig stored(const PreferencesStore& store)
{
    const std::optional<QString> text = store.value(prefs::aiModelConfig);
    if (!text)
        return ModelConfig::initial();
    return ModelConfig::parse(*text).value_or(ModelConfig::initial());
}

} // namespace

ModelConfigNotifier::ModelConfigNotifier(PreferencesStore& store)
    : ValueHolder(stored(store))
    , m_store(store)
{
}

QFuture<void> ModelConfigNotifier::setConfig(const ModelConfig& config)
{
    replace(config);
    return m_store.set(prefs::aiModelConfig, std::optional<QString>(config.toJson()));
}
