// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/presets/custom_preset.h"
#include "app/core/transforms/transform_definition.h"

#include <QList>

// One AI transform of the Custom group per preset, in the presets' order. A preset that
// links a reference file reads it on every run, so edits apply at the next run.
QList<TransformDefinition> customPresetTransforms(const QList<CustomPreset>& presets);

// "custom", "preset" and the words of the name, lower-cased.
QStringList customPresetKeywords(const QString& name);
