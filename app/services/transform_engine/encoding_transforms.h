// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>

// The ten instant transforms of the Encoding group, built once. The decoding
// directions answer bad input with an "[Error: ...]" result.
const QList<TransformDefinition>& encodingTransforms();
