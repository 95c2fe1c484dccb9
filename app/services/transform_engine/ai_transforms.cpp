// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/ai_transforms.h"

#include "app/services/transform_engine/custom_instruction_prompt.h"
#include "app/services/transform_engine/translation_transforms.h"

using namespace Qt::StringLiterals;

namespace {

// The prompts are part of the product: they are sent verbatim as the system message.

QString tonePrompt(const QString& instruction)
{
    // Shared by the seven tone prompts and built on the first call. The length rule has an
    // exception because "Make Concise" asks for a shorter text and would otherwise be contradicted
    // by its own tail. The "return only" sentence matters because the model's answer is streamed
    // as the result: a preamble or a code fence would end up in the user's text.
    static const QString tail =
        u"Preserve the original meaning, facts, and language. Keep roughly the same\n"
        u"length unless the tone demands otherwise. Return only the rewritten text — no\n"
        u"preamble, no commentary, no quotation marks, and no Markdown code fences."_s;
    // One space is the only separator, so an instruction has to end with its own full stop and no
    // trailing space: "…or business context." and the tail join as "…or business context. Preserve
    // the original meaning…".
    return instruction + u' ' + tail;
}

// Works like tonePrompt, but its tail says nothing about length: "Expand" must make the text
// longer, and a rule to keep the length would work against it.
QString writingPrompt(const QString& instruction)
{
    // The line breaks inside the sentences are part of the string and reach the model as written.
    // Editing this text changes the prompt of all six writing transforms at once.
    static const QString tail =
        u"Preserve the author's meaning, voice, and language. Return only the resulting\n"
        u"text — no preamble, no commentary, no quotation marks, and no Markdown code\n"
        u"fences."_s;
    return instruction + u' ' + tail;
}

// Fixes what the tone entries have in common, the category and the standard tier, so that the
// table below states only what differs. The strings that end up in the definition are taken by
// value and moved on; the instruction is only read, since tonePrompt builds a new string from it.
TransformDefinition tone(QString id, QString name, QString description, QStringList keywords,
                         const QString& instruction)
{
    // The full prompt is put together here, while the table is being built, and not for each run.
    // The moved parameters must not be read after this call.
    return TransformDefinition::ai(std::move(id), std::move(name), std::move(description),
                                   TransformCategory::toneStyle, std::move(keywords),
                                   tonePrompt(instruction), ModelTier::standard);
}

// Takes the tier as a parameter, unlike tone() and structure(), because this family mixes the two:
// grammar and proofreading use the light tier, the other four the standard one.
TransformDefinition writing(QString id, QString name, QString description, QStringList keywords,
                            ModelTier tier, const QString& instruction)
{
    // The factory wants the tier last, after the prompt, while this helper takes it before the
    // instruction. The id, name and description are all QString, so swapping two of them would
    // still compile and show up only as wrong labels or ids.
    return TransformDefinition::ai(std::move(id), std::move(name), std::move(description),
                                   TransformCategory::writingAssistance, std::move(keywords),
                                   writingPrompt(instruction), tier);
}

// The prompt is passed on unchanged, with no shared tail. Each caller therefore has to write out
// its own rules on language, invented content and output format.
TransformDefinition structure(QString id, QString name, QString description, QStringList keywords,
                              QString prompt)
{
    return TransformDefinition::ai(std::move(id), std::move(name), std::move(description),
                                   TransformCategory::structure, std::move(keywords),
                                   std::move(prompt), ModelTier::standard);
}

// Builds a definition whose prompt depends on what the user enters. The helpers above hand a
// finished prompt to TransformDefinition::ai; here there is none yet, so the fields are set one by
// one and a builder takes the place of the text.
TransformDefinition withArgument(QString id, TransformCategory category, QString name,
                                 QString description, QStringList keywords, QString label,
                                 QString hint, TransformDefinition::PromptBuilder builder)
{
    // What is not assigned below keeps the default of TransformDefinition. A new field that AI
    // transforms depend on has to be set here as well, because this path does not go through the
    // ai() factory.
    TransformDefinition definition;
    definition.id = std::move(id);
    definition.name = std::move(name);
    definition.description = std::move(description);
    definition.category = category;
    definition.keywords = std::move(keywords);
    definition.isAi = true;
    // Both transforms built here share this tier; one that needs another would need a tier
    // parameter, as writing() has.
    definition.tier = ModelTier::standard;
    // Belongs together with promptBuilder: the builder takes the argument as its input, so without
    // one there is nothing to make a prompt from.
    definition.requiresArgument = true;
    // The label names the argument and the hint gives sample input, for example "Language" with
    // "e.g. Spanish, Japanese, Klingon, pig latin".
    definition.argumentLabel = std::move(label);
    definition.argumentHint = std::move(hint);
    // Stored, not called: the prompt comes into being only when an argument is there. For the
    // argument "Spanish" the translation builder returns translatePrompt("Spanish").
    definition.promptBuilder = std::move(builder);
    return definition;
}

} // namespace

// The list is a function-local static, so it is built on the first call, initialised once even
// with several threads, and then shared. Callers get a const reference and can keep it without
// copying the list.
const QList<TransformDefinition>& toneTransforms()
{
    // Adjacent literals are joined before the _s suffix on the last one applies, so the pieces
    // form a single string. Each piece needs its own space at the break: "suitable for a " and
    // "workplace or" would otherwise fuse into "aworkplace". In the "Humanize" prompt only \n
    // starts a new line; a break between literals without it, as after "it's worth ", continues
    // the same prompt line.
    static const QList<TransformDefinition> transforms{
        tone(u"tone.professional"_s, u"Make Professional"_s,
             u"Rewrite in a polished, professional tone"_s,
             {u"professional"_s, u"business"_s, u"work"_s, u"polished"_s},
             u"Rewrite the user's text in a polished, professional tone suitable for a "
             u"workplace or business context."_s),
        tone(u"tone.casual"_s, u"Make Casual"_s, u"Rewrite in a relaxed, conversational tone"_s,
             {u"casual"_s, u"relaxed"_s, u"informal"_s, u"conversational"_s},
             u"Rewrite the user's text in a relaxed, casual, conversational tone, as if "
             u"talking to a friend."_s),
        tone(u"tone.friendly"_s, u"Make Friendly"_s, u"Rewrite in a warm, friendly tone"_s,
             {u"friendly"_s, u"warm"_s, u"approachable"_s, u"kind"_s},
             u"Rewrite the user's text in a warm, friendly, approachable tone while staying "
             u"genuine."_s),
        tone(u"tone.concise"_s, u"Make Concise"_s, u"Tighten the text without losing meaning"_s,
             {u"concise"_s, u"tighten"_s, u"shorter"_s, u"trim"_s, u"brief"_s},
             u"Rewrite the user's text to be as concise as possible — remove redundancy and "
             u"filler while keeping every substantive point."_s),
        tone(u"tone.formal"_s, u"Make Formal"_s, u"Rewrite in a formal tone"_s,
             {u"formal"_s, u"official"_s, u"serious"_s},
             u"Rewrite the user's text in a formal tone: full words instead of contractions, "
             u"precise vocabulary, and a measured register."_s),
        tone(u"tone.persuasive"_s, u"Make Persuasive"_s,
             u"Rewrite to be more compelling and persuasive"_s,
             {u"persuasive"_s, u"compelling"_s, u"convincing"_s, u"sell"_s},
             u"Rewrite the user's text to be more persuasive and compelling — lead with the "
             u"strongest point and use confident, motivating language, without overstating or "
             u"inventing claims."_s),
        tone(u"tone.humanize"_s, u"Humanize"_s, u"Make AI-generated text read as human-written"_s,
             {u"humanize"_s, u"human"_s, u"ai"_s, u"natural"_s, u"em-dash"_s, u"tells"_s,
              u"detector"_s},
             u"Rewrite the user's text so it reads as natural human writing rather than\n"
             u"AI-generated text, without changing what it says. Specifically:\n"
             u"- Replace em-dashes (—) with commas, periods, parentheses, semicolon, or a\n"
             u"  colon as the sentence calls for.\n"
             u"- Remove or reword common AI tells and clichés (e.g. \"Here's the kicker\",\n"
             u"  \"What nobody talks about:\", \"belt and suspenders\", \"it's worth "
             u"noting\",\n"
             u"  \"in today's fast-paced world\", \"delve into\", \"navigating the "
             u"landscape\",\n"
             u"  \"game-changer\", and rigid \"not only… but also\" / rule-of-three "
             u"constructions).\n"
             u"- Vary sentence length and rhythm, allow contractions, and cut filler, "
             u"hedging,\n"
             u"  and empty intro/outro sentences.\n"
             u"Keep it natural and unembellished, and do not make it sound more formal or "
             u"more\n"
             u"enthusiastic."_s),
    };
    return transforms;
}

// Same scheme as toneTransforms: built on the first call, then shared by reference. The entries go
// through writing(), so each instruction here is only the first part of the prompt that is sent.
const QList<TransformDefinition>& writingTransforms()
{
    // The two light entries ask for small corrections, the standard ones for real rewriting. "Fix
    // Grammar & Spelling" and "Proofread" are close but not the same: the first forbids
    // rephrasing, the second also mends awkward word choices. Keep that difference when editing
    // either instruction.
    static const QList<TransformDefinition> transforms{
        writing(u"write.grammar"_s, u"Fix Grammar & Spelling"_s,
                u"Correct grammar, spelling, and punctuation"_s,
                {u"grammar"_s, u"spelling"_s, u"spellcheck"_s, u"fix"_s, u"correct"_s, u"typos"_s},
                ModelTier::light,
                u"Correct grammar, spelling, and punctuation errors in the user's text. Make the "
                u"minimum changes needed for correctness — do not rephrase, restructure, or "
                u"change the style."_s),
        writing(
            u"write.proofread"_s, u"Proofread"_s, u"Polish grammar, punctuation, and word choice"_s,
            {u"proofread"_s, u"polish"_s, u"review"_s, u"edit"_s, u"clean up"_s}, ModelTier::light,
            u"Proofread the user's text: fix grammar, spelling, punctuation, and awkward word "
            u"choices, and improve consistency. Keep edits light and preserve the original "
            u"structure and intent."_s),
        writing(u"write.clarity"_s, u"Improve Clarity"_s,
                u"Make the text clearer and easier to follow"_s,
                {u"clarity"_s, u"clear"_s, u"readable"_s, u"understandable"_s}, ModelTier::standard,
                u"Rewrite the user's text to be clearer and easier to follow: untangle convoluted "
                u"sentences, fix ambiguity, and improve flow, without changing the substance."_s),
        writing(u"write.rewrite"_s, u"Rewrite"_s, u"General-purpose improvement of the writing"_s,
                {u"rewrite"_s, u"improve"_s, u"better"_s, u"rework"_s}, ModelTier::standard,
                u"Rewrite the user's text to improve it overall — clarity, flow, word choice, and "
                u"impact — while keeping the same meaning and intent."_s),
        writing(u"write.expand"_s, u"Expand"_s, u"Elaborate on the key points with more detail"_s,
                {u"expand"_s, u"elaborate"_s, u"lengthen"_s, u"detail"_s, u"flesh out"_s},
                ModelTier::standard,
                u"Expand the user's text: elaborate on the key points with relevant detail, "
                u"explanation, and examples that follow naturally from the source. Do not invent "
                u"facts or contradict the original."_s),
        writing(u"write.simplify"_s, u"Simplify"_s, u"Reduce complexity and use plainer language"_s,
                {u"simplify"_s, u"plain"_s, u"simpler"_s, u"eli5"_s, u"easy"_s},
                ModelTier::standard,
                u"Simplify the user's text: use plainer language, shorter sentences, and fewer "
                u"jargon terms so it's easy to understand, while keeping the essential meaning."_s),
    };
    return transforms;
}

// These prompts are complete as written, since structure() adds nothing. A change to a rule they
// share, such as keeping the original language or leaving out code fences, has to be made in all
// four.
const QList<TransformDefinition>& structureTransforms()
{
    // Bullets, key points and outline all prescribe "- " as the marker, so their results look
    // alike. They differ in order and depth: bullets follow the source, key points put the most
    // important first, and the outline nests with two spaces per level, so a third-level item
    // starts with four spaces and then "- ".
    static const QList<TransformDefinition> transforms{
        structure(u"ai.summarize"_s, u"Summarize"_s, u"Condense the text into a short summary"_s,
                  {u"summary"_s, u"tldr"_s, u"shorten"_s, u"condense"_s, u"brief"_s, u"gist"_s},
                  u"You are a precise summarization assistant. Summarize the user's text into a\n"
                  u"concise summary of at most three sentences that captures the key points and\n"
                  u"intent. Preserve the original language. Do not add information that is not in\n"
                  u"the source text.\n"
                  u"\n"
                  u"Return only the summary itself — no preamble, no labels, no quotation marks,\n"
                  u"and no Markdown code fences."_s),
        structure(
            u"ai.bullets"_s, u"Convert to Bullet Points"_s,
            u"Rewrite the text as a concise bulleted list"_s,
            {u"bullets"_s, u"bullet points"_s, u"list"_s, u"points"_s},
            u"You convert prose into a clear, scannable bulleted list. Extract the distinct\n"
            u"ideas from the user's text and present each as its own bullet, using \"- \" as\n"
            u"the bullet marker. Keep each bullet concise, preserve the original meaning and\n"
            u"language, and order bullets to follow the source. Do not invent content.\n"
            u"\n"
            u"Return only the bulleted list — no heading, no preamble, and no Markdown code\n"
            u"fences."_s),
        structure(
            u"ai.extract_points"_s, u"Extract Key Points"_s,
            u"Pull out the most important points from the text"_s,
            {u"key points"_s, u"takeaways"_s, u"highlights"_s, u"extract"_s, u"main"_s},
            u"You extract the key points from the user's text. Identify the most important\n"
            u"facts, decisions, or takeaways and present them as a short bulleted list using\n"
            u"\"- \" as the bullet marker — strongest/most important first. Be faithful to "
            u"the\n"
            u"source; do not add or infer information that isn't there. Preserve the "
            u"original\n"
            u"language.\n"
            u"\n"
            u"Return only the bulleted list of key points — no preamble and no Markdown code\n"
            u"fences."_s),
        structure(
            u"ai.outline"_s, u"Create Outline"_s,
            u"Reorganize the text into a hierarchical outline"_s,
            {u"outline"_s, u"structure"_s, u"hierarchy"_s, u"sections"_s, u"headings"_s},
            u"You turn the user's text into a hierarchical outline. Group related ideas "
            u"under\n"
            u"top-level points and nest supporting details beneath them. Use \"- \" for each\n"
            u"item and two-space indentation per level of nesting. Keep items terse, "
            u"preserve\n"
            u"the original meaning and language, and don't invent content.\n"
            u"\n"
            u"Return only the outline — no preamble and no Markdown code fences."_s),
    };
    return transforms;
}

// Returned as a single definition and not as part of a list. It is a function-local static like
// the lists, so repeated calls give the same object.
const TransformDefinition& adHocTranslateTransform()
{
    // The lambda hands the entered text to translatePrompt as it is. Nothing here checks it
    // against a list of languages, which is why the hint can offer Klingon or pig latin. The
    // lambda captures nothing, so the stored builder depends on no object's lifetime.
    static const TransformDefinition transform =
        withArgument(u"translate.other"_s, TransformCategory::translation, u"Translate to…"_s,
                     u"Translate into a language you enter"_s,
                     {u"translate"_s, u"translation"_s, u"language"_s, u"other"_s, u"into"_s},
                     u"Language"_s, u"e.g. Spanish, Japanese, Klingon, pig latin"_s,
                     [](const QString& language) { return translatePrompt(language); });
    return transform;
}

// Like adHocTranslateTransform a single shared definition, but in the custom category and with a
// free instruction as its argument.
const TransformDefinition& customInstructionTransform()
{
    // The user's instruction is no prompt by itself: buildCustomInstructionPrompt turns it into
    // the one that is sent. The text to transform is not passed to the builder, which sees only
    // the instruction.
    static const TransformDefinition transform = withArgument(
        u"custom.instruction"_s, TransformCategory::custom, u"Custom Instruction"_s,
        u"Transform the text with your own instruction"_s,
        {u"custom"_s, u"instruction"_s, u"prompt"_s, u"ai"_s, u"ask"_s, u"anything"_s},
        u"Instruction"_s, u"e.g. Translate to Spanish and make it formal"_s,
        [](const QString& instruction) { return buildCustomInstructionPrompt(instruction); });
    return transform;
}
