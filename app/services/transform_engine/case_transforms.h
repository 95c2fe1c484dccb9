// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>

// The ten instant transforms of the Case Conversion group, built once.
const QList<TransformDefinition>& caseTransforms();
