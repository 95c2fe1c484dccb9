// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/presets/custom_preset.h"
#include "app/core/transforms/transform_definition.h"

#include <QList>
#include <QStringList>

// The palette's list: the first `pinnedCount` entries form the pinned section.
struct PaletteTransforms {
    qsizetype pinnedCount = 0;
    QList<TransformDefinition> transforms;
};

// The built-in catalogue, then one transform per custom preset, then one per known
// translation language.
QList<TransformDefinition> buildAllTransforms(const QList<TransformDefinition>& builtIns,
                                              const QList<CustomPreset>& presets,
                                              const QStringList& translationLanguages);

// With an empty query and pins: the pinned transforms (in list order) ahead of the whole
// list; otherwise the list alone.
PaletteTransforms buildPaletteTransforms(const QList<TransformDefinition>& filtered,
                                         const QString& query, const QStringList& pinnedIds);
