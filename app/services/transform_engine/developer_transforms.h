// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>

// The eight instant transforms of the Developer Tools group, built once.
const QList<TransformDefinition>& developerTransforms();

// Results of the JSON transforms past this many code units (1 GiB of text) are refused
// rather than built: an indented rendering of a deeply nested document grows with the
// square of its depth.
inline constexpr qsizetype kMaxJsonResultSize = qsizetype(512) * 1024 * 1024;
