// SPDX-License-Identifier: MIT
#include "app/core/settings/preferences_store.h"
#include "app/providers/model_config_notifier.h"
#include "halvark_core/ai/model_config.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks a model configuration value: the provider table behind it, edits that return a changed
// copy, its JSON form, and how a notifier loads and stores it. Expected values are spelled out as
// literals, so changing a default model, URL or JSON key order makes a test here fail. The parsing
// test is driven by a table of rows, and the metatype declaration lets AiProvider be a column in
// it. Only the last test touches the disk, through a preferences file in a temporary directory.
Q_DECLARE_METATYPE(AiProvider)

class TestModelConfig : public QObject {
    Q_OBJECT

private slots:
    void providersHaveTheirSettings();
    void initialConfiguration();
    void switchingProvidersRemembersChoices();
    void modelAndBaseUrlEdits();
    void writesTheStoredForm();
    void readsStoredForms_data();
    void readsStoredForms();
    void notifierPersists();
};

void TestModelConfig::providersHaveTheirSettings()
{
    for (const AiProvider p : ai_provider::all()) {
        const AiProviderInfo& info = ai_provider::info(p);
        // Looking up each key must lead back to the same provider, which fails if two providers
        // share a key or one can't be looked up.
        QCOMPARE(ai_provider::fromKey(info.key), p);
        // A provider that needs a key also takes one; local servers never require one.
        QVERIFY(!info.requiresApiKey || info.acceptsApiKey);
        QVERIFY(!(info.isLocal && info.requiresApiKey));
    }
    QVERIFY(!ai_provider::info(AiProvider::ollama).acceptsApiKey);
    QCOMPARE(ai_provider::info(AiProvider::gemini).pricingKey, u"google"_s);
    QCOMPARE(ai_provider::info(AiProvider::gemini).displayName, u"Google Gemini"_s);
    QCOMPARE(ai_provider::info(AiProvider::llamacpp).defaultBaseUrl, u"http://localhost:8080/v1"_s);
    // Key lookup is case-sensitive: "gemini" is a key, "Gemini" gives no provider.
    QVERIFY(!ai_provider::fromKey(u"Gemini"));
}

void TestModelConfig::initialConfiguration()
{
    const ModelConfig config = ModelConfig::initial();
    QCOMPARE(config.activeProvider, AiProvider::gemini);
    QCOMPARE(config.modelFor(ModelTier::standard), u"gemini-3.5-flash"_s);
    QCOMPARE(config.modelFor(ModelTier::light), u"gemini-3.1-flash-lite"_s);
    QCOMPARE(config.effectiveBaseUrl(), ai_provider::info(AiProvider::gemini).defaultBaseUrl);
    QCOMPARE(config.group, ModelTierGroup::textVision);
}

void TestModelConfig::switchingProvidersRemembersChoices()
{
    ModelConfig config =
        ModelConfig::forProvider(AiProvider::openai).withModel(ModelTier::standard, u"gpt-4o"_s);
    config = config.withProvider(AiProvider::anthropic);
    QCOMPARE(config.modelFor(ModelTier::standard), u"claude-sonnet-4-5"_s);
    // The openai entry outlives the detour through anthropic, so the edited gpt-4o comes back
    // rather than the default gpt-4.1-mini.
    config = config.withProvider(AiProvider::openai);
    QCOMPARE(config.modelFor(ModelTier::standard), u"gpt-4o"_s);

    config = config.withProvider(AiProvider::ollama);
    // Ollama has no default models, so there is nothing to fall back on and every tier is without
    // a model.
    QVERIFY(config.activeConfig().tierModels.isEmpty());
    for (const ModelTier tier : model_tier::all())
        QVERIFY(!config.modelFor(tier));
    // openai, anthropic and ollama make three; returning to openai reused its entry instead of
    // adding one.
    QCOMPARE(config.providers.size(), 3);
}

void TestModelConfig::modelAndBaseUrlEdits()
{
    ModelConfig config = ModelConfig::initial().withModel(ModelTier::light, u"custom-lite"_s);
    QCOMPARE(config.modelFor(ModelTier::light), u"custom-lite"_s);
    // Clearing a model keeps the tier as an explicit null in the JSON, while modelFor falls back
    // to the provider's default.
    config = config.withModel(ModelTier::light, std::nullopt);
    QCOMPARE(config.modelFor(ModelTier::light), u"gemini-3.1-flash-lite"_s);
    QVERIFY(config.toJson().contains(u"\"light\":null"_s));

    // Surrounding spaces are trimmed, and text that is blank after trimming removes the override,
    // so the default URL applies again.
    config = config.withProvider(AiProvider::lmstudio).withBaseUrl(u"  http://10.0.0.5:1234/v1 "_s);
    QCOMPARE(config.effectiveBaseUrl(), u"http://10.0.0.5:1234/v1"_s);
    config = config.withBaseUrl(u"   "_s);
    QVERIFY(!config.baseUrlOverride());
    QCOMPARE(config.effectiveBaseUrl(), u"http://localhost:1234/v1"_s);
    QVERIFY(config.toJson().contains(u"\"lmstudio\":{\"tierModels\":{},\"baseUrl\":null}"_s));
}

void TestModelConfig::writesTheStoredForm()
{
    // The whole string is compared, so key order, the lack of whitespace and the explicit null
    // baseUrl all belong to the stored form.
    QCOMPARE(
        ModelConfig::initial().toJson(),
        u"{\"activeProvider\":\"gemini\",\"providers\":{\"gemini\":{\"tierModels\":{\"light\":"
        u"\"gemini-3.1-flash-lite\",\"standard\":\"gemini-3.5-flash\",\"advanced\":\"gemini-3.1-"
        u"pro-preview\"},\"baseUrl\":null}},\"group\":\"textVision\"}"_s);
    // The URL and model edits apply to the active provider, here other; grok stays in the map with
    // its own models.
    const ModelConfig config = ModelConfig::forProvider(AiProvider::grok)
                                   .withProvider(AiProvider::other)
                                   .withBaseUrl(u"https://llm.example/v1"_s)
                                   .withModel(ModelTier::advanced, u"big"_s);
    QCOMPARE(ModelConfig::parse(config.toJson()), config);
    QVERIFY(config.toString().startsWith(u"ModelConfig(activeProvider: other, providers: {grok: "
                                         u"ProviderConfig(tierModels: {light: "_s));
}

void TestModelConfig::readsStoredForms_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<AiProvider>("active");
    QTest::addColumn<QString>("standardModel");
    // The legacy form names one provider at the top level. Its unknown tier "other" is skipped,
    // even with a number as its value, whereas the current form rejects unknown tiers.
    QTest::newRow("legacy form")
        << u"{\"provider\":\"anthropic\",\"tierModels\":{\"standard\":\"claude-x\",\"other\":1}}"_s
        << true << AiProvider::anthropic << u"claude-x"_s;
    QTest::newRow("legacy form with an unknown provider is Gemini")
        << u"{\"provider\":\"mistral\"}"_s << true << AiProvider::gemini << u"gemini-3.5-flash"_s;
    // "light" is a known tier, so a value of the wrong type makes the whole parse fail.
    QTest::newRow("legacy form with a number as model fails")
        << u"{\"provider\":\"openai\",\"tierModels\":{\"light\":3}}"_s << false
        << AiProvider::gemini << QString();
    QTest::newRow("an unknown active provider fails")
        << u"{\"activeProvider\":\"mistral\",\"providers\":{}}"_s << false << AiProvider::gemini
        << QString();
    QTest::newRow("an unknown provider key fails")
        << u"{\"activeProvider\":\"openai\",\"providers\":{\"mistral\":{}}}"_s << false
        << AiProvider::gemini << QString();
    QTest::newRow("an unknown tier fails")
        << u"{\"activeProvider\":\"openai\",\"providers\":{\"openai\":{\"tierModels\":{\"max\":\"x\"}}}}"_s
        << false << AiProvider::gemini << QString();
    QTest::newRow("an unknown group fails")
        << u"{\"activeProvider\":\"openai\",\"group\":\"audio\"}"_s << false << AiProvider::gemini
        << QString();
    // With no stored entry for openai, the standard model comes from the provider's defaults.
    QTest::newRow("missing providers and group read as empty and textVision")
        << u"{\"activeProvider\":\"openai\",\"providers\":null}"_s << true << AiProvider::openai
        << u"gpt-4.1-mini"_s;
    QTest::newRow("not JSON") << u"{activeProvider"_s << false << AiProvider::gemini << QString();
}

void TestModelConfig::readsStoredForms()
{
    QFETCH(QString, json);
    QFETCH(bool, reads);
    QFETCH(AiProvider, active);
    QFETCH(QString, standardModel);
    const std::optional<ModelConfig> config = ModelConfig::parse(json);
    QCOMPARE(config.has_value(), reads);
    // Rows that must fail carry filler in the last two columns, which is not compared.
    if (config) {
        QCOMPARE(config->activeProvider, active);
        QCOMPARE(config->modelFor(ModelTier::standard), standardModel);
    }
}

void TestModelConfig::notifierPersists()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.conf"_s);
    {
        PreferencesStore store(path);
        ModelConfigNotifier notifier(store);
        QCOMPARE(notifier.value(), ModelConfig::initial());
        // Waiting lets the write finish before the next block opens the same file with a new
        // store.
        notifier.setConfig(notifier.value().withProvider(AiProvider::ollama)).waitForFinished();
    }
    {
        PreferencesStore store(path);
        QCOMPARE(ModelConfigNotifier(store).value().activeProvider, AiProvider::ollama);
        // A configuration this version cannot read is ignored and left in place.
        store.set(prefs::aiModelConfig, std::optional<QString>(u"{\"activeProvider\":\"x\"}"_s));
    }
    PreferencesStore store(path);
    QCOMPARE(ModelConfigNotifier(store).value(), ModelConfig::initial());
    // Read after the notifier has fallen back to the initial configuration, so this catches a
    // notifier that writes its fallback over the stored text.
    QCOMPARE(store.value(prefs::aiModelConfig), u"{\"activeProvider\":\"x\"}"_s);
}

// Runs the tests with a core application only, so no display is needed. The moc include that
// follows is required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestModelConfig)
#include "tst_model_config.moc"
