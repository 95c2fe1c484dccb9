// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>

// The built-in catalogue: the instant families, then the AI families, then
// "Translate to…" and "Custom Instruction".
class TransformRegistry {
public:
    TransformRegistry();

    // A new list of the built-in transforms in catalogue order.
    QList<TransformDefinition> all() const { return m_all; }

private:
    QList<TransformDefinition> m_all;
};

// The first transform with this id, in list order; lookups by id all go through here.
const TransformDefinition* findTransform(const QList<TransformDefinition>& transforms,
                                         QStringView id);
