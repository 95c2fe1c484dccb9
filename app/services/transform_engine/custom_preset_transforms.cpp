// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/custom_preset_transforms.h"

#include "app/core/text/case_mapping.h"
#include "app/core/text/text_classes.h"
#include "app/services/transform_engine/custom_instruction_prompt.h"
#include "app/services/transform_engine/reference_file.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

// Turns saved presets into transform definitions and derives search keywords from their names.
// customPresetTransforms calls customPresetKeywords for each preset, then either builds the prompt
// at once or stores a loader that builds it at run time. The keywords are split on runs of white
// space, so "My  Tool" gives custom, preset, my, tool; repeated words are kept.
QStringList customPresetKeywords(const QString& name)
{
    QStringList keywords{u"custom"_s, u"preset"_s};
    const QString lower = text::toLowerFull(name);
    qsizetype i = 0;
    while (i < lower.size()) {
        while (i < lower.size() && text::isEcmaSpace(lower[i].unicode()))
            ++i;
        const qsizetype start = i;
        while (i < lower.size() && !text::isEcmaSpace(lower[i].unicode()))
            ++i;
        if (i > start)
            keywords.append(lower.sliced(start, i - start));
    }
    return keywords;
}

QList<TransformDefinition> customPresetTransforms(const QList<CustomPreset>& presets)
{
    QList<TransformDefinition> transforms;
    transforms.reserve(presets.size());
    for (const CustomPreset& preset : presets) {
        TransformDefinition t;
        t.id = preset.id;
        t.name = u"Custom: "_s + preset.name;
        t.category = TransformCategory::custom;
        t.tier = preset.tier;
        t.isAi = true;
        t.keywords = customPresetKeywords(preset.name);
        // One of the two is set: systemPrompt when no file is linked, systemPromptLoader
        // otherwise. Building the prompt here in both cases would freeze the file's content at the
        // time the list was made.
        if (!preset.referenceFile) {
            t.description = u"Your saved custom instruction"_s;
            t.systemPrompt = buildCustomInstructionPrompt(preset.instruction);
        } else {
            const QString path = *preset.referenceFile;
            const QString fileName = QFileInfo(path).fileName();
            t.description =
                u"Your saved custom instruction, with "_s + fileName + u" as reference"_s;
            t.keywords << u"file"_s << u"reference"_s;
            // The loader captures copies because it runs after this loop, when the preset
            // reference is gone. The inner lambda copies again, since the continuation may outlive
            // the loader call.
            t.systemPromptLoader = [path, fileName, instruction = preset.instruction] {
                return readReferenceFile(path).then([=](const QString& document) {
                    return buildCustomInstructionPrompt(instruction, document, fileName);
                });
            };
        }
        transforms.append(t);
    }
    return transforms;
}
