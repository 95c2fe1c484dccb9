// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/transform_registry.h"

#include "app/services/transform_engine/ai_transforms.h"
#include "app/services/transform_engine/case_transforms.h"
#include "app/services/transform_engine/developer_transforms.h"
#include "app/services/transform_engine/encoding_transforms.h"
#include "app/services/transform_engine/formatting_transforms.h"
#include "app/services/transform_engine/markdown_transforms.h"

// Fills the catalogue of built-in transforms on construction, group by group in a fixed order, and
// looks up a transform by id in any given list.
TransformRegistry::TransformRegistry()
{
    m_all += caseTransforms();
    m_all += formattingTransforms();
    m_all += encodingTransforms();
    m_all += developerTransforms();
    m_all += markdownTransforms();
    m_all += toneTransforms();
    m_all += writingTransforms();
    m_all += structureTransforms();
    m_all.append(adHocTranslateTransform());
    m_all.append(customInstructionTransform());
}

// Scans from the front, so the first of several equal ids wins, and an unknown id gives null. The
// pointer leads into the caller's list and is valid only while that list lives unchanged.
const TransformDefinition* findTransform(const QList<TransformDefinition>& transforms,
                                         QStringView id)
{
    for (const TransformDefinition& transform : transforms) {
        if (transform.id == id)
            return &transform;
    }
    return nullptr;
}
