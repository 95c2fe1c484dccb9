// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// The system prompt for a user's own instruction, shared by "Custom Instruction" and the
// saved custom presets. A reference document, when given, is embedded (trimmed) between
// markers, with its file name when known.
QString buildCustomInstructionPrompt(const QString& instruction,
                                     const std::optional<QString>& referenceDocument = {},
                                     const std::optional<QString>& referenceName = {});
