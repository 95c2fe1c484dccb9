// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"
#include "app/services/transform_engine/transform_registry.h"

#include <QTest>

// Looks up a built-in transform by id; a test that names an unknown id fails loudly.
inline const TransformDefinition& builtinTransform(QStringView id)
{
    static const QList<TransformDefinition> all = TransformRegistry().all();
    const TransformDefinition* found = findTransform(all, id);
    if (!found)
        qFatal("no built-in transform %s", qPrintable(id.toString()));
    return *found;
}

// Runs an instant transform's local function directly.
inline QString applyTransform(QStringView id, const QString& input)
{
    return builtinTransform(id).apply(input);
}
