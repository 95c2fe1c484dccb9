// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/model_tier.h"
#include "app/core/transforms/transform_definition.h"

#include <QString>

#include <optional>

class TransformResultStream;

// The model a run would use: the tier (the transform's own or the global override) and
// that tier's model of the active provider, if any.
struct ModelPlan {
    std::optional<QString> modelId;
    ModelTier tier = ModelTier::standard;
    friend bool operator==(const ModelPlan&, const ModelPlan&) = default;
};

// The AI path of the executor: streams a model's answer for an AI transform into the
// given stream, which it must end with finish() or fail().
class AiTransformRunner {
public:
    virtual ~AiTransformRunner() = default;

    virtual ModelPlan planFor(const TransformDefinition& definition) const = 0;

    virtual void run(const TransformDefinition& definition, const QString& text,
                     const std::optional<QString>& argument, TransformResultStream* stream) = 0;
};
