// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/transform_lists.h"

#include "app/services/transform_engine/custom_preset_transforms.h"
#include "app/services/transform_engine/translation_transforms.h"

// Puts together the full list of transforms and, from a filtered list, the one the palette shows.
QList<TransformDefinition> buildAllTransforms(const QList<TransformDefinition>& builtIns,
                                              const QList<CustomPreset>& presets,
                                              const QStringList& translationLanguages)
{
    QList<TransformDefinition> all = builtIns;
    all += customPresetTransforms(presets);
    all += translationTransformsFor(translationLanguages);
    return all;
}

PaletteTransforms buildPaletteTransforms(const QList<TransformDefinition>& filtered,
                                         const QString& query, const QStringList& pinnedIds)
{
    if (!query.isEmpty() || pinnedIds.isEmpty())
        return {0, filtered};
    QList<TransformDefinition> transforms;
    // Walking the list rather than the pins keeps list order and skips pins that are not in it.
    // Pins C and A on A, B, C give A, C, A, B, C with a count of 2: pinned entries appear twice.
    for (const TransformDefinition& t : filtered) {
        if (pinnedIds.contains(t.id))
            transforms.append(t);
    }
    const qsizetype pinned = transforms.size();
    transforms += filtered;
    return {pinned, transforms};
}
