// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>

// The three instant transforms of the Markdown group, built once.
const QList<TransformDefinition>& markdownTransforms();
