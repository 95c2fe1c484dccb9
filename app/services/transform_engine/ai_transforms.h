// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>

// The built-in AI transforms, each family built once.
const QList<TransformDefinition>& toneTransforms();
const QList<TransformDefinition>& writingTransforms();
const QList<TransformDefinition>& structureTransforms();
// "Translate to…": the target language is the argument.
const TransformDefinition& adHocTranslateTransform();
// "Custom Instruction": the instruction is the argument.
const TransformDefinition& customInstructionTransform();
