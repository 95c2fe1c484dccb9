#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QString>

#include <optional>

class TransformResultStream;

// The AI path of the executor: streams a model's answer for an AI transform into the
// given stream, which it must end with finish() or fail().
class AiTransformRunner {
public:
    virtual ~AiTransformRunner() = default;

    virtual void run(const TransformDefinition& definition, const QString& text,
                     const std::optional<QString>& argument, TransformResultStream* stream) = 0;
};
