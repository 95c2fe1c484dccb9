// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/transform_engine/ai_transform_runner.h"

class StateContainer;

// The AI path of the executor: reads the model configuration, the key, the settings, the
// usage recorder and the pricing catalogue when a run starts, checks that the provider
// can be used, resolves the prompt, runs one AiAgent and turns its pieces into ever
// longer results. A model that declines (answers only "__UNSUPPORTED__") fails the run.
class AiTransformPath : public AiTransformRunner {
public:
    static inline const QString kUnsupportedSentinel = QStringLiteral("__UNSUPPORTED__");

    explicit AiTransformPath(StateContainer& state);

    ModelPlan planFor(const TransformDefinition& definition) const override;
    void run(const TransformDefinition& definition, const QString& text,
             const std::optional<QString>& argument, TransformResultStream* stream) override;

private:
    StateContainer& m_state;
};
