// SPDX-License-Identifier: MIT
#pragma once

#include "app/providers/state_holder.h"
#include "halvark_core/ai/model_config.h"

#include <QFuture>

class PreferencesStore;

// The model configuration: the stored one when it can be read, otherwise the initial
// configuration (Gemini with its catalogue models). Unreadable stored text is left as it
// is until the next change overwrites it.
class ModelConfigNotifier : public ValueHolder<ModelConfig> {
public:
    explicit ModelConfigNotifier(PreferencesStore& store);

    // Replaces the value at once; completes when ai_model_config has been written.
    QFuture<void> setConfig(const ModelConfig& config);
    // Replaces the value for this process only; nothing is written.
    void replaceForSession(const ModelConfig& config) { replace(config); }

private:
    PreferencesStore& m_store;
};
