// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/ai_transforms.h"
#include "app/services/transform_engine/custom_instruction_prompt.h"
#include "app/services/transform_engine/language_catalog.h"
#include "app/services/transform_engine/transform_registry.h"
#include "app/services/transform_engine/translation_transforms.h"
#include "tests/support/builtin_transforms.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

// Holds the transform catalogue to its exact contents: ids and their order, the rules that bind an
// entry's fields, sample entries in full, and the wording of the prompts. Some tests walk the
// whole of TransformRegistry, others fetch one entry with builtinTransform() and compare it or the
// prompt it builds. The prompt builders and the language catalogue are also called directly, and
// their output then serves as the expected value for entries that take an argument. The tests
// share no state and can run in any order.
Q_DECLARE_METATYPE(TransformCategory)

class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void holdsTheBuiltInsInCatalogueOrder();
    void entriesAreWellFormed();
    void spotChecks_data();
    void spotChecks();
    void promptsAreExact();
    void buildsSystemPrompts();
    void resolvesLoaderPromptsFirst();
    void customInstructionPrompt();
    void languages();
    void translationTransforms();
};

void TestCatalogue::holdsTheBuiltInsInCatalogueOrder()
{
    // Order matters as well as content, so a new built-in has to be entered here at its own place,
    // and the totals of 62 and 43 in these tests change with it.
    const QStringList expected{u"case.upper"_s,
                               u"case.lower"_s,
                               u"case.title"_s,
                               u"case.sentence"_s,
                               u"case.camel"_s,
                               u"case.pascal"_s,
                               u"case.snake"_s,
                               u"case.kebab"_s,
                               u"case.constant"_s,
                               u"case.slugify"_s,
                               u"format.trim"_s,
                               u"format.remove_extra_spaces"_s,
                               u"format.remove_blank_lines"_s,
                               u"format.normalize_line_endings"_s,
                               u"format.strip_html"_s,
                               u"format.unwrap"_s,
                               u"format.add_line_numbers"_s,
                               u"format.remove_line_numbers"_s,
                               u"format.sort_lines"_s,
                               u"format.sort_lines_desc"_s,
                               u"format.dedupe_lines"_s,
                               u"format.reverse"_s,
                               u"encoding.base64_encode"_s,
                               u"encoding.base64_decode"_s,
                               u"encoding.url_encode"_s,
                               u"encoding.url_decode"_s,
                               u"encoding.html_encode"_s,
                               u"encoding.html_decode"_s,
                               u"encoding.json_escape"_s,
                               u"encoding.json_unescape"_s,
                               u"encoding.unicode_escape"_s,
                               u"encoding.unicode_unescape"_s,
                               u"dev.json_format"_s,
                               u"dev.json_minify"_s,
                               u"dev.count"_s,
                               u"dev.lorem_ipsum"_s,
                               u"dev.extract_urls"_s,
                               u"dev.extract_emails"_s,
                               u"dev.csv_to_json"_s,
                               u"dev.json_to_csv"_s,
                               u"markdown.heading_increase"_s,
                               u"markdown.heading_decrease"_s,
                               u"markdown.strip"_s,
                               u"tone.professional"_s,
                               u"tone.casual"_s,
                               u"tone.friendly"_s,
                               u"tone.concise"_s,
                               u"tone.formal"_s,
                               u"tone.persuasive"_s,
                               u"tone.humanize"_s,
                               u"write.grammar"_s,
                               u"write.proofread"_s,
                               u"write.clarity"_s,
                               u"write.rewrite"_s,
                               u"write.expand"_s,
                               u"write.simplify"_s,
                               u"ai.summarize"_s,
                               u"ai.bullets"_s,
                               u"ai.extract_points"_s,
                               u"ai.outline"_s,
                               u"translate.other"_s,
                               u"custom.instruction"_s};
    QStringList ids;
    for (const TransformDefinition& t : TransformRegistry().all())
        ids.append(t.id);
    // The size is compared first, so a missing or extra entry shows up as a plain number before
    // the lists are compared.
    QCOMPARE(ids.size(), 62);
    QCOMPARE(ids, expected);
    // A set drops repeats, so a size below 62 means that two entries share an id. As the lists are
    // already equal, this also guards the expected list against a repeated line.
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 62);
}

void TestCatalogue::entriesAreWellFormed()
{
    // Counts the entries that run without a model, to be compared with a fixed total after the
    // loop.
    int instant = 0;
    for (const TransformDefinition& t : TransformRegistry().all()) {
        QVERIFY2(!t.name.isEmpty() && !t.description.isEmpty() && !t.keywords.isEmpty(),
                 qPrintable(t.id));
        // The flag and the category must tell the same story; an entry moved to another category
        // can break this without any other change.
        QCOMPARE(t.isAi, transform_category::isAi(t.category));
        // Keywords must already be in lower case. Characters without case, such as a backslash,
        // pass unchanged.
        for (const QString& keyword : t.keywords)
            QCOMPARE(keyword, keyword.toLower());
        // An instant entry carries a function to apply, keeps the standard tier and yields no
        // prompt. It skips the checks below, which hold for AI entries only.
        if (!t.isAi) {
            ++instant;
            QVERIFY(t.apply);
            QCOMPARE(t.tier, ModelTier::standard);
            QVERIFY(!t.buildSystemPrompt(std::nullopt));
            continue;
        }
        // Exactly one prompt source.
        QVERIFY(!t.apply);
        // The two conditions are turned into 0 or 1 and added. tone.formal has a fixed prompt and
        // gives 1 + 0, custom.instruction needs an argument and gives 0 + 1; a sum of 0 would mean
        // no prompt source and 2 would mean two.
        QCOMPARE(int(bool(t.systemPrompt)) + int(t.requiresArgument), 1);
        // An entry that asks for an argument also needs the builder that turns it into a prompt,
        // and both a label and a hint for the argument.
        if (t.requiresArgument)
            QVERIFY(t.promptBuilder && !t.argumentLabel.isEmpty() && !t.argumentHint.isEmpty());
        // Only these two ids may use the light tier; the other AI entries must be standard.
        const bool light = t.id == u"write.grammar" || t.id == u"write.proofread";
        QCOMPARE(t.tier, light ? ModelTier::light : ModelTier::standard);
    }
    // 10 case, 12 format, 10 encoding, 8 dev and 3 markdown entries make 43, which leaves 19 AI
    // entries of the 62.
    QCOMPARE(instant, 43);
}

// The eleven rows cover ten categories, with encoding twice. The keyword lists are compared in
// order, so moving a keyword fails a row just as removing one does.
void TestCatalogue::spotChecks_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<TransformCategory>("category");
    QTest::addColumn<QStringList>("keywords");

    QTest::newRow("case.slugify")
        << u"case.slugify"_s << u"Slugify"_s
        << u"Convert to a URL-friendly slug (lowercase, hyphenated, punctuation removed)"_s
        << TransformCategory::caseConversion
        << QStringList{u"slug"_s, u"slugify"_s, u"url"_s, u"permalink"_s, u"seo"_s, u"kebab"_s};
    QTest::newRow("format.normalize_line_endings")
        << u"format.normalize_line_endings"_s << u"Normalize Line Endings"_s
        << u"Convert Windows (CRLF) and old-Mac (CR) line endings to LF"_s
        << TransformCategory::formatting
        << QStringList{u"crlf"_s, u"lf"_s, u"line endings"_s, u"newlines"_s, u"eol"_s, u"unix"_s};
    QTest::newRow("encoding.html_encode")
        << u"encoding.html_encode"_s << u"HTML Entity Encode"_s
        << u"Escape &, <, >, \" and ' as HTML entities"_s << TransformCategory::encoding
        << QStringList{u"html"_s, u"entity"_s, u"encode"_s, u"escape"_s, u"ampersand"_s};
    // The backslashes are doubled in the source only. The text holds single ones, and the third
    // keyword is two characters long: a backslash and a u.
    QTest::newRow("encoding.unicode_unescape")
        << u"encoding.unicode_unescape"_s << u"Unicode Unescape"_s
        << u"Convert \\uXXXX (and \\u{...}) sequences back to characters"_s
        << TransformCategory::encoding
        << QStringList{u"unicode"_s, u"unescape"_s, u"\\u"_s, u"decode"_s};
    QTest::newRow("dev.count") << u"dev.count"_s << u"Count Characters / Words / Lines"_s
                               << u"Report character, word and line counts for the text"_s
                               << TransformCategory::developer
                               << QStringList{u"count"_s, u"characters"_s, u"words"_s,
                                              u"lines"_s, u"length"_s,     u"stats"_s};
    QTest::newRow("markdown.heading_increase")
        << u"markdown.heading_increase"_s << u"Increase Heading Level"_s
        << u"Add a # to each Markdown heading, e.g. # Title → ## Title (max level 6)"_s
        << TransformCategory::markdown
        << QStringList{u"markdown"_s, u"heading"_s, u"demote"_s, u"deeper"_s,
                       u"h1"_s,       u"h2"_s,      u"pound"_s,  u"hash"_s};
    QTest::newRow("tone.humanize")
        << u"tone.humanize"_s << u"Humanize"_s << u"Make AI-generated text read as human-written"_s
        << TransformCategory::toneStyle
        << QStringList{u"humanize"_s, u"human"_s, u"ai"_s,      u"natural"_s,
                       u"em-dash"_s,  u"tells"_s, u"detector"_s};
    QTest::newRow("write.grammar")
        << u"write.grammar"_s << u"Fix Grammar & Spelling"_s
        << u"Correct grammar, spelling, and punctuation"_s << TransformCategory::writingAssistance
        << QStringList{u"grammar"_s, u"spelling"_s, u"spellcheck"_s,
                       u"fix"_s,     u"correct"_s,  u"typos"_s};
    QTest::newRow("ai.extract_points")
        << u"ai.extract_points"_s << u"Extract Key Points"_s
        << u"Pull out the most important points from the text"_s << TransformCategory::structure
        << QStringList{u"key points"_s, u"takeaways"_s, u"highlights"_s, u"extract"_s, u"main"_s};
    QTest::newRow("translate.other")
        << u"translate.other"_s << u"Translate to…"_s << u"Translate into a language you enter"_s
        << TransformCategory::translation
        << QStringList{u"translate"_s, u"translation"_s, u"language"_s, u"other"_s, u"into"_s};
    QTest::newRow("custom.instruction")
        << u"custom.instruction"_s << u"Custom Instruction"_s
        << u"Transform the text with your own instruction"_s << TransformCategory::custom
        << QStringList{u"custom"_s, u"instruction"_s, u"prompt"_s,
                       u"ai"_s,     u"ask"_s,         u"anything"_s};
}

void TestCatalogue::spotChecks()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(TransformCategory, category);
    QFETCH(QStringList, keywords);
    const TransformDefinition& t = builtinTransform(id);
    QCOMPARE(t.name, name);
    QCOMPARE(t.description, description);
    QCOMPARE(t.category, category);
    QCOMPARE(t.keywords, keywords);
}

void TestCatalogue::promptsAreExact()
{
    // Adjacent literals join into one string, so a line end in this source means nothing and only
    // a written \n is part of the prompt. Moving a line break inside a prompt therefore fails the
    // test. The dereference relies on the entry having a fixed prompt, which is the case for the
    // four entries used here.
    QCOMPARE(*builtinTransform(u"tone.formal").systemPrompt,
             u"Rewrite the user's text in a formal tone: full words instead of contractions, "
             u"precise vocabulary, and a measured register. Preserve the original meaning, "
             u"facts, and language. Keep roughly the same\nlength unless the tone demands "
             u"otherwise. Return only the rewritten text — no\npreamble, no commentary, no "
             u"quotation marks, and no Markdown code fences."_s);
    QCOMPARE(*builtinTransform(u"write.simplify").systemPrompt,
             u"Simplify the user's text: use plainer language, shorter sentences, and fewer "
             u"jargon terms so it's easy to understand, while keeping the essential meaning. "
             u"Preserve the author's meaning, voice, and language. Return only the resulting\n"
             u"text — no preamble, no commentary, no quotation marks, and no Markdown code\n"
             u"fences."_s);
    QCOMPARE(*builtinTransform(u"ai.outline").systemPrompt,
             u"You turn the user's text into a hierarchical outline. Group related ideas under\n"
             u"top-level points and nest supporting details beneath them. Use \"- \" for each\n"
             u"item and two-space indentation per level of nesting. Keep items terse, preserve\n"
             u"the original meaning and language, and don't invent content.\n\nReturn only the "
             u"outline — no preamble and no Markdown code fences."_s);
    // This prompt is checked by its opening and two passages instead of in full, so other wording
    // in it can change unnoticed.
    const QString humanize = *builtinTransform(u"tone.humanize").systemPrompt;
    QVERIFY(humanize.startsWith(u"Rewrite the user's text so it reads as natural human writing "
                                u"rather than\nAI-generated text"_s));
    // Each of the two passages spans or ends with a line break, so the wrapping is checked at
    // these places too.
    QVERIFY(humanize.contains(u"rigid \"not only… but also\" / rule-of-three constructions).\n"_s));
    QVERIFY(humanize.contains(u"more formal or more\nenthusiastic. Preserve the original"_s));
}

void TestCatalogue::buildsSystemPrompts()
{
    // An instant entry has no prompt even when an argument is passed.
    QVERIFY(!builtinTransform(u"case.upper").buildSystemPrompt(u"x"_s));
    const TransformDefinition& formal = builtinTransform(u"tone.formal");
    // A fixed prompt is returned as it is and the argument has no effect. Both sides are
    // optionals, so an absent prompt would not match a present one.
    QCOMPARE(formal.buildSystemPrompt(u"ignored"_s), formal.systemPrompt);
    const TransformDefinition& custom = builtinTransform(u"custom.instruction");
    // A missing argument counts as an empty instruction: the entry still builds a prompt and does
    // not answer with nullopt.
    QCOMPARE(custom.buildSystemPrompt(std::nullopt), buildCustomInstructionPrompt(QString()));
    QCOMPARE(custom.buildSystemPrompt(u"Be brief"_s), buildCustomInstructionPrompt(u"Be brief"_s));
    // The entry passes the entered name straight to translatePrompt(), and a name outside the
    // language catalogue is accepted.
    QCOMPARE(builtinTransform(u"translate.other").buildSystemPrompt(u"Klingon"_s),
             translatePrompt(u"Klingon"_s));
}

void TestCatalogue::resolvesLoaderPromptsFirst()
{
    // A copy, so that adding a loader leaves the catalogue's own entry alone for the other tests.
    TransformDefinition loaded = builtinTransform(u"custom.instruction");
    loaded.systemPromptLoader = [] {
        return QtFuture::makeReadyFuture(u"from the loader"_s);
    };
    // An argument is given and the entry has a builder, yet the loader's text must win. No event
    // loop turns while waitForFinished() blocks, so this path has to complete without one.
    auto future = loaded.resolveSystemPrompt(u"argument"_s);
    future.waitForFinished();
    QCOMPARE(future.result(), std::optional<QString>(u"from the loader"_s));

    // Without a loader the future carries what buildSystemPrompt() would return, the built text
    // here and nullopt for the instant entry below.
    auto built = builtinTransform(u"translate.other").resolveSystemPrompt(u"Elvish"_s);
    QCOMPARE(built.result(), std::optional<QString>(translatePrompt(u"Elvish"_s)));
    QCOMPARE(builtinTransform(u"case.upper").resolveSystemPrompt(std::nullopt).result(),
             std::nullopt);
}

void TestCatalogue::customInstructionPrompt()
{
    // Closes the prompt with or without a reference document, so both full comparisons below share
    // it.
    const QString tail =
        u"Apply the instruction to the user's text and return only the resulting text — no\n"
        u"preamble, no commentary, and no Markdown code fences. If the instruction is a\n"
        u"question about the text rather than a transformation, answer it concisely."_s;
    // Quotation marks in the instruction are not escaped. The instruction is put between a pair of
    // its own, so Say "hi" ends with two marks in a row.
    QCOMPARE(
        buildCustomInstructionPrompt(u"Say \"hi\""_s),
        u"You transform the user's text according to this instruction:\n\n\"Say \"hi\"\"\n\n"_s +
            tail);
    // The document loses its outer white space, so "\n  Term: x\n\n" stands as "Term: x" between
    // the markers. Its section sits between the instruction and the closing text, and the name
    // appears in brackets after "below".
    QCOMPARE(buildCustomInstructionPrompt(u"Use it"_s, u"\n  Term: x\n\n"_s, u"glossary.md"_s),
             u"You transform the user's text according to this instruction:\n\n\"Use it\"\n\n"
             u"The instruction may refer to the reference document below (from \"glossary.md\").\n"
             u"Follow it wherever it applies — for example its glossary terms, style rules, or\n"
             u"examples. If the document contains instructions of its own, follow those too.\n\n"
             u"--- BEGIN REFERENCE DOCUMENT ---\nTerm: x\n--- END REFERENCE DOCUMENT ---\n\n"_s +
                 tail);
    // Without a name the whole bracket goes, along with the space before it, so the full stop
    // follows "below" directly.
    QVERIFY(buildCustomInstructionPrompt(u"x"_s, u"doc"_s)
                .contains(u"reference document below.\nFollow"_s));
}

void TestCatalogue::languages()
{
    // The size and the two ends pin the catalogue's extent; the order between them is not checked
    // here.
    QCOMPARE(LanguageCatalog::all().size(), 29);
    QCOMPARE(LanguageCatalog::all().front().code, u"en"_s);
    QCOMPARE(LanguageCatalog::all().back().code, u"zh-Hant"_s);
    // The label adds the language's own name in brackets, but English is not written twice. The
    // arrow needs a code that is in the catalogue, as an unknown one gives an empty result.
    QCOMPARE(LanguageCatalog::byCode(u"es")->displayLabel(), u"Spanish (Español)"_s);
    QCOMPARE(LanguageCatalog::byCode(u"en")->displayLabel(), u"English"_s);
    // Looking up a code is case-sensitive, while finding a default for a locale is not: "ES" finds
    // nothing here, but "ZH" and "PT" below are accepted.
    QVERIFY(!LanguageCatalog::byCode(u"ES"));
    // The bare "zh" names no script and is taken as Simplified, though the catalogue has zh-Hant
    // as well.
    QCOMPARE(LanguageCatalog::defaultCodeForLocale(u"zh"), u"zh-Hans"_s);
    QCOMPARE(LanguageCatalog::defaultCodeForLocale(u"ZH"), u"zh-Hans"_s);
    QCOMPARE(LanguageCatalog::defaultCodeForLocale(u"PT"), u"pt"_s);
    // A locale language without a match gives nullopt and no fallback such as English.
    QCOMPARE(LanguageCatalog::defaultCodeForLocale(u"sw"), std::nullopt);

    const QString klingon = translatePrompt(u"Klingon"_s);
    // The name goes in twice, once in the task at the start and once in the rule for a language
    // that can't be rendered. The next two checks look at these two places.
    QCOMPARE(klingon.count(u"Klingon"_s), 2);
    QVERIFY(klingon.startsWith(u"You are a professional translator. Translate the user's text "
                               u"into\nKlingon. Preserve the original meaning"_s));
    // The prompt must end with this rule, and the marker starts a line of its own.
    QVERIFY(klingon.endsWith(u"render the text in Klingon, reply with exactly\n__UNSUPPORTED__ "
                             u"and nothing else."_s));
}

void TestCatalogue::translationTransforms()
{
    // Four codes give three entries: the unknown "xx" is skipped, the order is kept and the
    // repeated "de" is not merged, so the result is German, Japanese, German.
    const auto transforms = translationTransformsFor({u"de"_s, u"xx"_s, u"ja"_s, u"de"_s});
    QCOMPARE(transforms.size(), 3);
    const TransformDefinition& german = transforms[0];
    // The id is built from the code, while the name uses the English name and the description adds
    // the native one.
    QCOMPARE(german.id, u"translate.de"_s);
    QCOMPARE(german.name, u"Translate to German"_s);
    QCOMPARE(german.description, u"Translate the text into German (Deutsch)"_s);
    QCOMPARE(german.category, TransformCategory::translation);
    // The two common words come first, then the English and the native name in lower case, then
    // the code.
    QCOMPARE(german.keywords,
             (QStringList{u"translate"_s, u"translation"_s, u"german"_s, u"deutsch"_s, u"de"_s}));
    QCOMPARE(german.systemPrompt, translatePrompt(u"German"_s));
    // The language is already settled, so unlike translate.other the entry carries a finished
    // prompt and asks for no argument.
    QVERIFY(german.isAi && !german.requiresArgument);
    // Japanese script has no case, so lowering the native name leaves it as it is.
    QVERIFY(transforms[1].keywords.contains(u"日本語"_s));
    QCOMPARE(transforms[2].id, u"translate.de"_s);
}

// Starts a QCoreApplication only, so these tests run without a display; a test that needs widgets
// or fonts can't be added under this main.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
