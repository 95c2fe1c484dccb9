// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>

// The eight instant transforms of the Developer Tools group, built once.
const QList<TransformDefinition>& developerTransforms();
