// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/custom_instruction_prompt.h"

#include "app/core/text/text_lines.h"

using namespace Qt::StringLiterals;

// Builds the system prompt in a fixed order: the quoted instruction, an optional reference block,
// then the closing rules on what to return. The instruction goes in verbatim, and referenceName
// only counts when referenceDocument is present, so a name on its own changes nothing.
QString buildCustomInstructionPrompt(const QString& instruction,
                                     const std::optional<QString>& referenceDocument,
                                     const std::optional<QString>& referenceName)
{
    QString prompt = u"You transform the user's text according to this instruction:\n\n\""_s;
    prompt += instruction;
    prompt += u"\"\n\n"_s;
    if (referenceDocument) {
        prompt += u"The instruction may refer to the reference document below"_s;
        if (referenceName)
            prompt += u" (from \""_s + *referenceName + u"\")"_s;
        prompt += u".\nFollow it wherever it applies — for example its glossary terms, style "
                  u"rules, or\nexamples. If the document contains instructions of its own, "
                  u"follow those too.\n\n--- BEGIN REFERENCE DOCUMENT ---\n"_s;
        // Only the ends of the document are trimmed, so each marker stands on its own line. A
        // present but empty document still yields both markers, because the branch tests presence,
        // not content.
        prompt += text::trimmed(*referenceDocument);
        prompt += u"\n--- END REFERENCE DOCUMENT ---\n\n"_s;
    }
    prompt += u"Apply the instruction to the user's text and return only the resulting text — "
              u"no\npreamble, no commentary, and no Markdown code fences. If the instruction is "
              u"a\nquestion about the text rather than a transformation, answer it concisely."_s;
    return prompt;
}
