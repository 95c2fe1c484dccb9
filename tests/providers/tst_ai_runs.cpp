// SPDX-License-Identifier: MIT
#include "app/core/settings/preferences_store.h"
#include "app/providers/ai_transform_path.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/state_container.h"
#include "app/services/transform_engine/custom_preset_transforms.h"
#include "app/services/transform_engine/transform_executor.h"
#include "app/services/transform_engine/transform_registry.h"
#include "app/services/transform_engine/transform_result_stream.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/usage/usage_recorder.h"
#include "tests/support/await_future.h"
#include "tests/support/fake_provider.h"
#include "tests/support/memory_key_store.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Protocol = FakeProvider::Protocol;

// Lets ModelConfig be stored in a QVariant, as the config column in checksKeyThenModel_data needs.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ModelConfig)

namespace {

const QString kKey = u"sk-live-abcdef0123456789"_s;

// What run() saw of one stream, with the values in order of arrival. If neither error is set nor
// finished is true, the run did not end within the time limit.
struct RunOutcome {
    QStringList values;
    std::optional<TransformError> error;
    bool finished = false;
};

} // namespace

// Runs AI transforms through the real state container and executor against a provider on a local
// HTTP server, and then looks at the delivered values, the error and the recorded usage. init()
// builds a new environment for each test and each data row, so tests may change keys, models and
// failures without restoring them.
class TestAiRuns : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void plansByTierAndOverride();
    void checksKeyThenModel_data();
    void checksKeyThenModel();
    void streamsGrowingTextsAndRecordsUsage();
    void declinedTranslations_data();
    void declinedTranslations();
    void emptyAnswerEndsWithoutValue();
    void cancellingStillRecordsUsageOnce();
    void failuresEndTheRunAndRecordNothing();
    void answersTheProviderStoppedFailButAreBilled();
    void referenceFileFailures();
    void providersWithoutKeys();
    void holdersThatStartUpMustSupply();

private:
    TransformDefinition transform(const QString& id);
    RunOutcome run(const TransformDefinition& definition, const QString& text,
                   const std::optional<QString>& argument = {});
    QList<UsageEvent> usageEvents();
    void useConfig(const ModelConfig& config);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferencesStore> m_store;
    std::unique_ptr<PricingCatalog> m_pricing;
    std::unique_ptr<StateContainer> m_state;
    // Borrowed: the container owns the key store once init() has handed it over, so this pointer
    // is valid only until m_state is reset.
    MemoryKeyStore* m_keys = nullptr;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<FakeProvider> m_openAi;
};

void TestAiRuns::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<LoopbackHttpServer>();
    m_openAi = std::make_unique<FakeProvider>(*m_server, Protocol::openAi, kKey);
    // Directs requests for this provider to the local server. The variable belongs to the whole
    // process, which is why cleanup() removes it again.
    qputenv("QUELLOR_OPENAI_BASE_URL", m_openAi->baseUrl().toUtf8());
    m_store = std::make_unique<PreferencesStore>(m_dir->filePath(u"prefs.conf"_s));
    m_pricing = std::make_unique<PricingCatalog>();
    // Rates are input and output prices per million tokens. With {3, 15}, one input token costs
    // 3e-6 and one output token 15e-6, the factors used in the cost checks.
    m_pricing->mergeRates(AiProvider::openai,
                          {{u"gpt-light"_s, {1, 2}}, {u"gpt-standard"_s, {3, 15}}});
    m_state = std::make_unique<StateContainer>();
    // The container receives plain pointers to the store and the catalog and does not own them;
    // both have to outlive it.
    m_state->overridePreferencesStore(m_store.get());
    m_state->overrideDatabaseDirectory(m_dir->filePath(u"data"_s));
    m_state->overrideLocale(QLocale(u"en_US"_s));
    m_state->overridePricingCatalog(m_pricing.get());
    auto keys = std::make_unique<MemoryKeyStore>();
    // The pointer has to be taken before the move below, which leaves the local unique_ptr empty.
    m_keys = keys.get();
    m_keys->keys.insert(AiProvider::openai, kKey);
    m_state->overrideApiKeyStore(std::move(keys));
    // Comes last because it goes through the container and thus needs the overrides above to be in
    // place.
    useConfig(ModelConfig::forProvider(AiProvider::openai)
                  .withModel(ModelTier::light, u"gpt-light"_s)
                  .withModel(ModelTier::standard, u"gpt-standard"_s));
}

void TestAiRuns::cleanup()
{
    // The container goes first because it still points to the store and the catalog. The fake
    // provider goes before the server it was built on, and the directory last because the
    // preferences and data paths lie inside it.
    m_state.reset();
    m_pricing.reset();
    m_store.reset();
    m_openAi.reset();
    m_server.reset();
    m_dir.reset();
    qunsetenv("QUELLOR_OPENAI_BASE_URL");
}

void TestAiRuns::useConfig(const ModelConfig& config)
{
    // Waits until the change has been carried out, so that a run started right afterwards uses the
    // new configuration.
    awaitFuture(m_state->modelConfigProvider().setConfig(config));
}

TransformDefinition TestAiRuns::transform(const QString& id)
{
    const QList<TransformDefinition> all = m_state->transformRegistryProvider().all();
    const TransformDefinition* found = findTransform(all, id);
    // An unknown id is a mistake in the test itself, so the process stops here instead of
    // returning a definition that would fail somewhere less obvious.
    if (!found)
        qFatal("no transform %s", qPrintable(id));
    // Returned by value because found points into the local list, which is gone once the method
    // returns.
    return *found;
}

RunOutcome TestAiRuns::run(const TransformDefinition& definition, const QString& text,
                           const std::optional<QString>& argument)
{
    RunOutcome outcome;
    // Declared after outcome, so the stream is destroyed first and its handlers cannot write to a
    // variable that no longer exists.
    std::unique_ptr<TransformResultStream> stream(
        m_state->transformExecutorProvider().execute(definition, text, argument));
    // Connecting after execute() works only as long as the stream emits nothing from inside that
    // call; signals sent earlier would be lost.
    connect(stream.get(), &TransformResultStream::valueReady, this,
            [&](const QString& value) { outcome.values.append(value); });
    connect(stream.get(), &TransformResultStream::finished, this, [&] { outcome.finished = true; });
    connect(stream.get(), &TransformResultStream::failed, this,
            [&](const TransformError& error) { outcome.error = error; });
    QElapsedTimer clock;
    clock.start();
    // The limit of 15 seconds keeps a stream that never ends from blocking the suite. Tests notice
    // the case because neither finished nor error is then set.
    while (!stream->isEnded() && clock.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return outcome;
}

QList<UsageEvent> TestAiRuns::usageEvents()
{
    // std::nullopt asks for events without a restriction. The tests below rely on the newest event
    // coming first.
    return awaitFuture(m_state->usageRecorderProvider().query(std::nullopt));
}

void TestAiRuns::plansByTierAndOverride()
{
    const TransformExecutor& executor = m_state->transformExecutorProvider();
    QCOMPARE(executor.planFor(transform(u"write.grammar"_s)),
             (ModelPlan{u"gpt-light"_s, ModelTier::light}));
    QCOMPARE(executor.planFor(transform(u"tone.formal"_s)),
             (ModelPlan{u"gpt-standard"_s, ModelTier::standard}));

    // The override moves a standard transform to the light tier, and the model follows the tier:
    // gpt-light replaces gpt-standard.
    awaitFuture(m_state->appSettingsProvider().setModelTierOverride(ModelTier::light));
    QCOMPARE(executor.planFor(transform(u"tone.formal"_s)),
             (ModelPlan{u"gpt-light"_s, ModelTier::light}));
    m_openAi->answer({{u"Dear Sir"_s}, FakeProvider::Usage{5, 2}});
    QVERIFY(run(transform(u"tone.formal"_s), u"hey"_s).finished);
    // Compares the model named in the request itself, so that planFor() and the actual run cannot
    // drift apart.
    QCOMPARE(m_openAi->lastChatBody().value(u"model"_s).toString(), u"gpt-light"_s);
    // Instant transforms keep their own tier.
    QCOMPARE(executor.planFor(transform(u"case.upper"_s)).tier, transform(u"case.upper"_s).tier);
}

void TestAiRuns::checksKeyThenModel_data()
{
    QTest::addColumn<ModelConfig>("config");
    QTest::addColumn<QString>("storedKey");
    QTest::addColumn<QString>("error");
    const QString missingKey =
        u"No AI provider API key set. Add one in Settings to use AI transforms."_s;
    // The second withModel call replaces the first, so the Standard model ends up as two spaces. A
    // blank name has to count as not configured.
    const ModelConfig noModels = ModelConfig::forProvider(AiProvider::openai)
                                     .withModel(ModelTier::standard, std::nullopt)
                                     .withModel(ModelTier::standard, u"  "_s);
    QTest::newRow("no key") << ModelConfig::forProvider(AiProvider::openai) << QString()
                            << missingKey;
    QTest::newRow("blank key") << ModelConfig::forProvider(AiProvider::openai) << u" \t "_s
                               << missingKey;
    // Both problems apply at once here. The expected text fixes the order of the checks: key
    // first, then model.
    QTest::newRow("no key and no model: the key is told first")
        << noModels << QString() << missingKey;
    QTest::newRow("blank model") << noModels << kKey
                                 << u"Bad state: No Standard model configured for OpenAI."_s;
    // This provider runs without a key, so the missing key is passed over and the missing model is
    // what gets reported.
    QTest::newRow("ollama without models")
        << ModelConfig::forProvider(AiProvider::ollama) << QString()
        << u"Bad state: No Standard model configured for Ollama."_s;
}

void TestAiRuns::checksKeyThenModel()
{
    QFETCH(ModelConfig, config);
    QFETCH(QString, storedKey);
    QFETCH(QString, error);
    useConfig(config);
    m_keys->keys.clear();
    // A null string means that no key is stored at all, whereas the blank row does store its
    // whitespace. Testing isEmpty() instead would not separate null from an empty stored key.
    if (!storedKey.isNull())
        m_keys->keys.insert(config.activeProvider, storedKey);
    const RunOutcome outcome = run(transform(u"tone.formal"_s), u"text"_s);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->text(), error);
    QVERIFY(outcome.values.isEmpty());
    // The run has to stop before any request is sent to the provider.
    QCOMPARE(m_openAi->chatRequestCount(), 0);
}

void TestAiRuns::streamsGrowingTextsAndRecordsUsage()
{
    // Pieces far enough apart to arrive one by one.
    m_openAi->answer({{u"Hel"_s, u"lo"_s, u"!"_s}, FakeProvider::Usage{1000, 500}, 1, 5});
    const RunOutcome outcome = run(transform(u"tone.formal"_s), u"hi"_s);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.values.last(), u"Hello!"_s);
    // Each value is the whole text so far; pieces that arrive together may share one.
    for (qsizetype i = 1; i < outcome.values.size(); ++i)
        QVERIFY(outcome.values[i].startsWith(outcome.values[i - 1]));
    QCOMPARE(outcome.values, (QStringList{u"Hel"_s, u"Hello"_s, u"Hello!"_s}));

    const QJsonArray messages = m_openAi->lastChatBody().value(u"messages"_s).toArray();
    // One system message and one user message are sent, in that order. The user's text goes out
    // unchanged and is not mixed into the instructions.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].toObject().value(u"content"_s).toString(),
             *transform(u"tone.formal"_s).buildSystemPrompt(std::nullopt));
    QCOMPARE(messages[1].toObject().value(u"content"_s).toString(), u"hi"_s);

    const QList<UsageEvent> events = usageEvents();
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].provider, AiProvider::openai);
    QCOMPARE(events[0].modelId, u"gpt-standard"_s);
    QCOMPARE(events[0].inputTokens, 1000);
    QCOMPARE(events[0].outputTokens, 500);
    // Comes to 0.003 + 0.0075 = 0.0105.
    QCOMPARE(events[0].costUsd, 1000 * 3e-6 + 500 * 15e-6);
    QCOMPARE(events[0].taskLabel, u"tone.formal"_s);
    QVERIFY(events[0].extra.isEmpty());

    // No usage reported: an event with no tokens and the cost of none.
    m_openAi->answer({{u"ok"_s}, std::nullopt});
    QVERIFY(run(transform(u"write.grammar"_s), u"x"_s).finished);
    const QList<UsageEvent> after = usageEvents();
    QCOMPARE(after.size(), 2);
    // The newer run is at index 0, so this is the light-tier event and not the one checked above.
    QCOMPARE(after[0].modelId, u"gpt-light"_s);
    QCOMPARE(after[0].inputTokens, 0);
    QCOMPARE(after[0].costUsd, 0.0);
}

void TestAiRuns::declinedTranslations_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("declined");
    // The answer counts as a refusal only if the whole text, with surrounding whitespace removed,
    // equals the marker. The last two rows contain it with more text and so are ordinary answers.
    QTest::newRow("sentinel with spaces and a line break") << u"  __UNSUPPORTED__\n"_s << true;
    QTest::newRow("sentinel") << u"__UNSUPPORTED__"_s << true;
    QTest::newRow("sentinel with a full stop") << u"__UNSUPPORTED__."_s << false;
    QTest::newRow("longer text") << u"__UNSUPPORTED__ is a word"_s << false;
}

void TestAiRuns::declinedTranslations()
{
    QFETCH(QString, answer);
    QFETCH(bool, declined);
    // Splitting after four characters breaks the marker across two pieces, for example "__UN" and
    // "SUPPORTED__". It can be recognised only in the collected text, not in a single piece.
    m_openAi->answer({{answer.left(4), answer.mid(4)}, FakeProvider::Usage{3, 3}});
    const RunOutcome outcome = run(transform(u"translate.other"_s), u"text"_s, u"Klingon"_s);
    QVERIFY(!outcome.values.isEmpty());
    // The marker is still delivered as a value, because the decision falls only when the answer is
    // complete. Receivers have to let the later failure override what they already show.
    QCOMPARE(outcome.values.last(), answer);
    if (declined) {
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind, TransformError::Kind::transformUnsupported);
        QCOMPARE(outcome.error->text(),
                 u"The selected model couldn't complete this transform — it may not support that "
                 u"language. Try a different model or provider in Settings."_s);
    } else {
        QVERIFY(outcome.finished);
    }
    QCOMPARE(usageEvents().size(), 1); // a declined answer was still produced and billed
}

void TestAiRuns::emptyAnswerEndsWithoutValue()
{
    m_openAi->answer({{}, FakeProvider::Usage{4, 0}});
    const RunOutcome outcome = run(transform(u"tone.formal"_s), u"x"_s);
    QVERIFY(outcome.finished);
    QVERIFY(outcome.values.isEmpty());
    // Four input tokens were used although no text came back, so the run still leaves an event.
    QCOMPARE(usageEvents().size(), 1);
}

void TestAiRuns::cancellingStillRecordsUsageOnce()
{
    m_openAi->answer(
        {{u"first"_s, u" second"_s, u" third"_s}, FakeProvider::Usage{10, 20}, 60, 40});
    auto* stream =
        m_state->transformExecutorProvider().execute(transform(u"tone.formal"_s), u"x"_s);
    QStringList values;
    connect(stream, &TransformResultStream::valueReady, this,
            [&](const QString& value) { values.append(value); });
    // Cancels only once some text has arrived, so the request is certainly under way and the
    // provider will charge for it.
    QTRY_VERIFY(!values.isEmpty());
    stream->cancel();
    const qsizetype seen = values.size();
    // The stream is deleted before the usage is known, so recording must not depend on this object
    // staying alive.
    delete stream;
    // The event is written some time after the cancel and has to be polled for. The extra wait
    // that follows gives a second, duplicate event time to show up.
    QTRY_COMPARE_WITH_TIMEOUT(usageEvents().size(), 1, 5000);
    QTest::qWait(200);
    QCOMPARE(usageEvents().size(), 1);
    // All 20 output tokens are recorded although the receiver stopped listening early: the figure
    // comes from the provider and is not counted from the delivered text.
    QCOMPARE(usageEvents().front().outputTokens, 20);
    QCOMPARE(values.size(), seen);
}

void TestAiRuns::failuresEndTheRunAndRecordNothing()
{
    // A wrong key: the provider's status and message, never the key.
    m_keys->keys.insert(AiProvider::openai, u"sk-wrong-key-000000"_s);
    m_openAi->answer({{u"never"_s}});
    RunOutcome outcome = run(transform(u"tone.formal"_s), u"x"_s);
    QVERIFY(outcome.error);
    // The provider's message is passed on with the key replaced by "[API key]", so an error shown
    // or copied by the user does not reveal it.
    QCOMPARE(outcome.error->text(),
             u"The server answered with an error (401).\nIncorrect API key provided: [API key]."_s);
    // The user mends a refused key on the AI settings page, which the views offer to open.
    QCOMPARE(outcome.error->settingsPage, std::optional(PreferencesCategory::ai));

    // A stream cut off after some text: the text stays delivered, the run fails.
    m_keys->keys.insert(AiProvider::openai, kKey);
    m_openAi->answer(
        {{u"partial"_s}, FakeProvider::Usage{1, 1}, 0, 0, FakeProvider::Ending::closedEarly});
    outcome = run(transform(u"tone.formal"_s), u"x"_s);
    QCOMPARE(outcome.values, QStringList{u"partial"_s});
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->text(), u"The connection closed before the answer was complete"_s);
    // A broken connection cannot be mended in the settings, so no page is offered, unlike for the
    // refused key above.
    QCOMPARE(outcome.error->settingsPage, std::nullopt);

    // The keychain cannot be read.
    m_keys->failure = u"The Secret Service is not available (no D-Bus session)"_s;
    outcome = run(transform(u"tone.formal"_s), u"x"_s);
    QVERIFY(outcome.error);
    // The key store's own message reaches the user unchanged, which tells an unreadable store
    // apart from a missing key.
    QCOMPARE(outcome.error->text(), *m_keys->failure);

    // Covers all three runs. The interrupted one was set up with usage figures too, but the
    // connection closed before the answer was complete, so nothing is recorded for it.
    QVERIFY(usageEvents().isEmpty());
}

void TestAiRuns::answersTheProviderStoppedFailButAreBilled()
{
    // Cut at the output limit: the text so far is the last value, the run fails with the
    // reason, and the tokens the provider bills are recorded once.
    FakeProvider::Answer answer{{u"The first half"_s}, FakeProvider::Usage{1000, 4096}};
    // Unlike a connection closed early, this answer ends in an orderly way and still brings its
    // usage. That is why the run fails and yet leaves an event.
    answer.stopReason = u"length"_s;
    m_openAi->answer(answer);
    const RunOutcome outcome = run(transform(u"tone.formal"_s), u"a long text"_s);
    QVERIFY(!outcome.finished);
    QCOMPARE(outcome.values.last(), u"The first half"_s);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->kind, TransformError::Kind::failure);
    QCOMPARE(outcome.error->text(),
             u"The answer was cut off at the model's output limit (length)"_s);
    const QList<UsageEvent> events = usageEvents();
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].outputTokens, 4096);
    // Comes to 0.003 + 0.06144 = 0.06444.
    QCOMPARE(events[0].costUsd, 1000 * 3e-6 + 4096 * 15e-6);
}

void TestAiRuns::referenceFileFailures()
{
    // The path lies in the temporary directory but no such file is created there. Key and light
    // model are valid from init(), so the file is the only thing that can fail.
    const CustomPreset preset{u"custom.1"_s, u"Brief"_s, u"Summarise"_s, ModelTier::light,
                              m_dir->filePath(u"gone.txt"_s)};
    // Copied out of the list, which is a temporary and is destroyed at the end of this statement.
    const TransformDefinition definition = customPresetTransforms({preset}).front();
    m_openAi->answer({{u"never"_s}});
    const RunOutcome outcome = run(definition, u"x"_s);
    QVERIFY(outcome.error);
    QVERIFY2(outcome.error->text().contains(u"gone.txt"_s), qPrintable(outcome.error->text()));
    // The file is read before the request is made, so a missing file costs no tokens.
    QCOMPARE(m_openAi->chatRequestCount(), 0);
}

void TestAiRuns::providersWithoutKeys()
{
    // LM Studio takes a key but needs none; Ollama never gets one, even when stored.
    LoopbackHttpServer server;
    FakeProvider lmStudio(server, Protocol::openAi);
    lmStudio.answer({{u"local"_s}, FakeProvider::Usage{2, 2}});
    useConfig(ModelConfig::forProvider(AiProvider::lmstudio)
                  .withModel(ModelTier::standard, u"qwen"_s)
                  .withBaseUrl(lmStudio.baseUrl()));
    m_keys->keys.clear();
    QCOMPARE(run(transform(u"tone.formal"_s), u"x"_s).values, QStringList{u"local"_s});
    // Without a stored key the header carries nothing, so the server is not sent a credential that
    // was never set.
    QVERIFY(lmStudio.lastChatHeader("authorization").isEmpty());
    // A keyring that cannot be read does not stop a server that needs no key.
    m_keys->failure = u"The system keyring is locked"_s;
    // A failing key store ended the run in failuresEndTheRunAndRecordNothing. Here the same kind
    // of failure is tolerated because the provider can do without a key.
    QCOMPARE(run(transform(u"tone.formal"_s), u"x"_s).values, QStringList{u"local"_s});
    m_keys->failure.reset();

    FakeProvider ollama(server, Protocol::ollama);
    ollama.answer({{u"llama"_s}, FakeProvider::Usage{2, 2}});
    useConfig(ModelConfig::forProvider(AiProvider::ollama)
                  .withModel(ModelTier::standard, u"llama3.2"_s)
                  .withBaseUrl(u"  "_s + ollama.baseUrl() + u" "_s));
    m_keys->keys.insert(AiProvider::ollama, u"not-for-ollama"_s);
    const int readsBefore = m_keys->reads;
    QCOMPARE(run(transform(u"tone.formal"_s), u"x"_s).values, QStringList{u"llama"_s});
    // The counter shows that the key store is not even consulted, which is stricter than reading a
    // key and then leaving it out.
    QCOMPARE(m_keys->reads, readsBefore);
    QVERIFY(!server.requests().back().headers.contains("authorization"));

    // Local runs are recorded, at no cost.
    const QList<UsageEvent> events = usageEvents();
    // Two LM Studio runs and one Ollama run, with the newest first.
    QCOMPARE(events.size(), 3);
    QCOMPARE(events[0].provider, AiProvider::ollama);
    QCOMPARE(events[0].costUsd, 0.0);
}

void TestAiRuns::holdersThatStartUpMustSupply()
{
    // Has none of the overrides from init(). The accessors have to throw a StateError that names
    // the missing one, so an incomplete start-up is noticed at once.
    StateContainer bare;
    try {
        bare.pricingCatalogProvider();
        QFAIL("expected a state error");
    } catch (const StateError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 u"pricingCatalogProvider must be overridden in main() with the bundle-loaded "
                 u"PricingCatalog instance."_s);
    }
    try {
        bare.pricingCatalogSourceProvider();
        QFAIL("expected a state error");
    } catch (const StateError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 u"pricingCatalogSourceProvider must be overridden in main() with the "
                 u"PricingCatalogSource wired to the shared catalog."_s);
    }
}

// Needs no display, only the core application, whose event loop run() and awaitFuture depend on.
QTEST_GUILESS_MAIN(TestAiRuns)
#include "tst_ai_runs.moc"
