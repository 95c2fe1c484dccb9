// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"
#include "app/services/transform_engine/ai_transform_runner.h"

#include <QString>

#include <optional>

class QThreadPool;
class TransformResultStream;

// Runs any transform on a text. Instant transforms yield exactly one value, computed on
// a worker thread so a large input never stalls the event loop; AI transforms go to the
// AI runner, and fail with an "unavailable" error when there is none.
class TransformExecutor {
public:
    explicit TransformExecutor(AiTransformRunner* aiRunner = nullptr, QThreadPool* pool = nullptr);

    // The tier and model an AI run would use now; with no AI path, the transform's tier.
    ModelPlan planFor(const TransformDefinition& definition) const;

    // The caller owns the returned stream.
    TransformResultStream* execute(const TransformDefinition& definition, const QString& text,
                                   const std::optional<QString>& argument = std::nullopt) const;

private:
    AiTransformRunner* m_aiRunner;
    QThreadPool* m_pool;
};
