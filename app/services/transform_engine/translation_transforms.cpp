// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/translation_transforms.h"

#include "app/core/text/case_mapping.h"
#include "app/services/transform_engine/language_catalog.h"

using namespace Qt::StringLiterals;

// Builds the prompt around `target`, which goes in twice: in the order to translate and in the
// fallback for text that cannot be rendered. The view over the sentinel array ends at its
// terminating null, so the null does not get into the prompt.
QString translatePrompt(const QString& target)
{
    return u"You are a professional translator. Translate the user's text into\n"_s + target +
           u". Preserve the original meaning, tone, and register as closely\nas possible, and "
           u"keep the formatting (line breaks, lists). Do not add notes,\nexplanations, or "
           u"transliterations.\n\nReturn only the translated text — no preamble, no quotation "
           u"marks, and no\nMarkdown code fences.\n\nIf you genuinely cannot render the text "
           u"in "_s +
           target + u", reply with exactly\n"_s + QStringView(kUnsupportedSentinel) +
           u" and nothing else."_s;
}

// Each transform takes its id and names from the catalogue entry, not from the code as passed in.
// A code given twice yields two transforms with the same id, of which a lookup by id finds the
// first.
QList<TransformDefinition> translationTransformsFor(const QStringList& codes)
{
    QList<TransformDefinition> transforms;
    for (const QString& code : codes) {
        const std::optional<Language> language = LanguageCatalog::byCode(code);
        if (!language)
            continue;
        // The native name and the code are keywords, so a search finds the language by either of
        // them, while the prompt names it in English.
        transforms.append(TransformDefinition::ai(
            u"translate."_s + language->code, u"Translate to "_s + language->englishName,
            u"Translate the text into "_s + language->displayLabel(),
            TransformCategory::translation,
            {u"translate"_s, u"translation"_s, text::toLowerFull(language->englishName),
             text::toLowerFull(language->nativeName), text::toLowerFull(language->code)},
            translatePrompt(language->englishName), ModelTier::standard));
    }
    return transforms;
}
