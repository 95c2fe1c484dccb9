// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>
#include <QString>

struct ScoredTransform {
    int score = 0;
    TransformDefinition transform;
};

// Scores every transform against the query (name 20/15/10 for equal/prefix/contains,
// id 5, each keyword 12/8/3, description 1; all compared lower-cased) and returns the
// matches, highest score first, equal scores in list order. The query is not trimmed;
// an empty query keeps every transform, in list order, with score 0.
QList<ScoredTransform> rankTransforms(const QList<TransformDefinition>& transforms,
                                      const QString& query);

// The ranked transforms; an empty query returns the list unchanged.
QList<TransformDefinition> searchTransforms(const QList<TransformDefinition>& transforms,
                                            const QString& query);
