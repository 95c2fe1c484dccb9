// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>

// The twelve instant transforms of the Formatting & Cleanup group, built once.
const QList<TransformDefinition>& formattingTransforms();
