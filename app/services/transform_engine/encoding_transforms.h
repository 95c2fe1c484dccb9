// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>
#include <QStringView>

// The ten instant transforms of the Encoding group, built once. The decoding
// directions answer bad input with an "[Error: ...]" result.
const QList<TransformDefinition>& encodingTransforms();

// JSON String Unescape's answer to a text that is no JSON string.
inline constexpr QStringView kInvalidJsonString = u"invalid JSON string";
