// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>
#include <QString>
#include <QStringList>

// The sentinel a model answers with when it cannot render a translation.
inline constexpr char16_t kUnsupportedSentinel[] = u"__UNSUPPORTED__";

// The system prompt that translates into `target`, as written (a name the user typed
// or a catalogue language's English name).
QString translatePrompt(const QString& target);

// One "Translate to …" transform per known language code, in the given order; unknown
// codes are skipped.
QList<TransformDefinition> translationTransformsFor(const QStringList& codes);
