// SPDX-License-Identifier: MIT
// The AI Models page driven as a user drives it, with key presses and clicks: a provider
// on the loopback network serves the listings, the keys go to an in-memory store (the
// real keyring has its own test).
#include "halvark_core/ai/discovery/model_discovery_service.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/settings/ai_settings_view.h"
#include "halvark_core/settings/api_key_input.h"
#include "halvark_core/settings/base_url_input.h"
#include "halvark_core/settings/cost_untracked_notice.h"
#include "halvark_core/settings/model_picker_dialog.h"
#include "halvark_core/settings/model_picker_list_model.h"
#include "halvark_core/settings/provider_settings_panel.h"
#include "halvark_core/settings/test_connection_button.h"
#include "halvark_core/settings/tier_model_picker.h"
#include "tests/support/fake_provider.h"
#include "tests/support/memory_key_store.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using Protocol = FakeProvider::Protocol;

namespace {

QStringList g_log;

void keepLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_log.append(message);
}

QByteArray listing()
{
    return R"({"object":"list","data":[
        {"id":"zeta-chat","name":"Zeta Chat","pricing":{"prompt":"0.000002","completion":"0.000008"}},
        {"id":"alpha-chat"},
        {"id":"text-embedding-3-small"},
        {"id":"mid-chat","name":"Mid Chat"}]})";
}

} // namespace

class TestAiSettingsPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void thePageShowsTheConfiguredProvider();
    void choosingAProviderRebuildsWhatBelongsToIt();
    void thePickerListsTheServedModelsAndChoosesOne();
    void aTypedModelIdIsTakenAndItsCostMayBeUntracked();
    void enterTakesTheHighlightedModelOverWhatWasTyped();
    void clearAndCancelInThePicker();
    void listingFailuresShowWithRetry();
    void theKeyIsObscuredAndStoredTrimmed();
    void aKeyringThatFailsIsSaidAndNothingIsKept();
    void theServerAddressTakesOnlyWebAddresses();
    void testConnectionSaysWhatItFound();

private:
    // The configuration as the application keeps it: changes come back to the view.
    void show(const ModelConfig& config);
    ProviderSettingsPanel* panel() const { return m_view->panel(); }
    ModelPickerDialog* openPicker(ModelTier tier);

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<FakeProvider> m_provider;
    std::unique_ptr<MemoryKeyStore> m_keys;
    std::unique_ptr<ModelDiscoveryService> m_discovery;
    std::unique_ptr<PricingCatalog> m_catalog;
    std::unique_ptr<AiSettingsView> m_view;
    ModelConfig m_config;
    int m_changes = 0;
};

void TestAiSettingsPage::initTestCase()
{
    qInstallMessageHandler(keepLog);
    qputenv("QUELLOR_TRACE_SETTINGS", "1");
}

void TestAiSettingsPage::cleanupTestCase()
{
    qInstallMessageHandler(nullptr);
    // Whatever the page logged, no key is in it.
    for (const QString& line : std::as_const(g_log)) {
        QVERIFY2(!line.contains(u"sk-"_s), qPrintable(line));
    }
    QVERIFY(g_log.join(u'\n').contains(u"settings: models listed"_s));
}

void TestAiSettingsPage::init()
{
    m_server = std::make_unique<LoopbackHttpServer>();
    m_provider = std::make_unique<FakeProvider>(*m_server, Protocol::openAi, u"sk-served"_s);
    m_provider->listing(listing());
    m_keys = std::make_unique<MemoryKeyStore>();
    m_discovery = std::make_unique<ModelDiscoveryService>();
    m_catalog = std::make_unique<PricingCatalog>();
    m_changes = 0;
}

void TestAiSettingsPage::cleanup()
{
    m_view.reset();
    m_catalog.reset();
    m_discovery.reset();
    m_keys.reset();
    m_provider.reset();
    m_server.reset();
}

void TestAiSettingsPage::show(const ModelConfig& config)
{
    m_config = config;
    m_view = std::make_unique<AiSettingsView>(
        config, AiSettingsView::Services{*m_keys, *m_discovery, *m_catalog});
    connect(m_view.get(), &AiSettingsView::changeRequested, m_view.get(),
            [this](const ModelConfig& changed) {
                ++m_changes;
                m_config = changed;
                m_view->setConfig(changed);
            });
    m_view->resize(560, 900);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

ModelPickerDialog* TestAiSettingsPage::openPicker(ModelTier tier)
{
    TierModelPicker* picker = panel()->tierPicker(tier);
    QTest::mouseClick(picker->field(), Qt::LeftButton);
    ModelPickerDialog* dialog = picker->picker();
    if (!dialog || !dialog->isVisible())
        return nullptr;
    return dialog;
}

void TestAiSettingsPage::thePageShowsTheConfiguredProvider()
{
    show(ModelConfig::initial());
    QCOMPARE(m_view->findChild<QLabel*>(u"aiPageNote"_s)->text(),
             u"Bring your own API key. Text is sent directly to your chosen provider — never "
             u"through Halvark servers."_s);
    QComboBox* providers = panel()->providerBox();
    QCOMPARE(providers->count(), 9);
    const QStringList names = {u"OpenAI"_s,     u"Anthropic"_s,  u"Google Gemini"_s,
                               u"xAI (Grok)"_s, u"OpenRouter"_s, u"Ollama"_s,
                               u"LM Studio"_s,  u"llama.cpp"_s,  u"Other (OpenAI-compatible)"_s};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(providers->itemText(i), names.at(i));
    QCOMPARE(providers->currentText(), u"Google Gemini"_s);
    QCOMPARE(providers->accessibleName(), u"AI Provider"_s);
    // The catalogue's models, each priced by the built-in table or not.
    QCOMPARE(panel()->tierPicker(ModelTier::light)->field()->value(), u"gemini-3.1-flash-lite"_s);
    QCOMPARE(panel()->tierPicker(ModelTier::standard)->field()->value(), u"gemini-3.5-flash"_s);
    QCOMPARE(panel()->tierPicker(ModelTier::advanced)->field()->accessibleName(),
             u"Advanced Model"_s);
    // Nothing priced yet (an empty catalogue): each tier says its cost is not tracked.
    QVERIFY(panel()->tierPicker(ModelTier::light)->notice()->isVisible());
    m_catalog->mergeRates(AiProvider::gemini, {{u"gemini-3.1-flash-lite"_s, ModelRate{0.1, 0.4}}});
    QVERIFY(!panel()->tierPicker(ModelTier::light)->notice()->isVisible());
    QVERIFY(panel()->tierPicker(ModelTier::standard)->notice()->isVisible());
    QCOMPARE(panel()->tierPicker(ModelTier::light)->notice()->accessibleName(),
             u"We don't have pricing for this model, so API costs won't be tracked in your usage "
             u"summary."_s);
    // Gemini takes a key and no address.
    QVERIFY(panel()->apiKeyInput());
    QVERIFY(!panel()->baseUrlInput());
    QCOMPARE(panel()->testButton()->button()->text(), u"Test connection"_s);
}

void TestAiSettingsPage::choosingAProviderRebuildsWhatBelongsToIt()
{
    show(ModelConfig::initial());
    QComboBox* providers = panel()->providerBox();
    providers->setFocus();
    QTest::keyClick(providers, Qt::Key_End); // the last: the custom endpoint
    QCOMPARE(m_changes, 1);
    QCOMPARE(m_config.activeProvider, AiProvider::other);
    QCOMPARE(providers->currentText(), u"Other (OpenAI-compatible)"_s);
    // No catalogue models for a custom endpoint: every tier asks for one, no notice.
    TierModelPicker* light = panel()->tierPicker(ModelTier::light);
    QCOMPARE(light->field()->value(), u"Select a model…"_s);
    QVERIFY(light->field()->isMuted());
    QVERIFY(!light->notice()->isVisible());
    QTRY_VERIFY(!panel()->apiKeyInput()->isLoading());
    QCOMPARE(panel()->apiKeyInput()->field()->placeholderText(),
             u"Enter your Other (OpenAI-compatible) API key"_s);
    QCOMPARE(panel()->apiKeyInput()->statusLine()->text(),
             u"Optional — only needed if this endpoint requires authentication."_s);
    QVERIFY(panel()->baseUrlInput());
    QCOMPARE(panel()->baseUrlInput()->field()->placeholderText(), u"http://localhost:8000/v1"_s);
    // What the model lists depend on, key and server, comes above the model pickers, in
    // reading and in Tab order.
    const auto top = [this](QWidget* widget) {
        return widget->mapTo(panel(), QPoint()).y();
    };
    QTRY_VERIFY(top(panel()->apiKeyInput()) < top(panel()->baseUrlInput()));
    QTRY_VERIFY(top(panel()->baseUrlInput()) < top(light));
    QWidget* focus = panel()->apiKeyInput()->field();
    while (focus && focus != light && !light->isAncestorOf(focus) &&
           focus != panel()->baseUrlInput()->field())
        focus = focus->nextInFocusChain();
    QCOMPARE(focus, panel()->baseUrlInput()->field());

    // An address typed but not saved does not survive a change of provider; the saved one
    // comes back.
    BaseUrlInput* address = panel()->baseUrlInput();
    address->field()->setFocus();
    QTest::keyClicks(address->field(), u"http://127.0.0.1:9999/v1"_s);
    QTest::keyClick(address->field(), Qt::Key_Return);
    QCOMPARE(m_config.baseUrlOverride(), u"http://127.0.0.1:9999/v1"_s);
    QTest::keyClicks(panel()->baseUrlInput()->field(), u"/unsaved"_s);
    providers->setFocus();
    QTest::keyClick(providers, Qt::Key_Home); // OpenAI
    QCOMPARE(m_config.activeProvider, AiProvider::openai);
    QVERIFY(!panel()->baseUrlInput());
    QCOMPARE(panel()->tierPicker(ModelTier::standard)->field()->value(), u"gpt-4.1-mini"_s);
    QTRY_VERIFY(!panel()->apiKeyInput()->isLoading());
    QCOMPARE(panel()->apiKeyInput()->statusLine()->isVisible(), false); // a key is required
    QTest::keyClick(providers, Qt::Key_End);
    QCOMPARE(panel()->baseUrlInput()->field()->text(), u"http://127.0.0.1:9999/v1"_s);
    // Ollama takes no key at all.
    providers->setCurrentIndex(-1);
    QTest::keyClick(providers, Qt::Key_End);
    QTest::keyClick(providers, Qt::Key_Up);
    QTest::keyClick(providers, Qt::Key_Up);
    QTest::keyClick(providers, Qt::Key_Up);
    QCOMPARE(m_config.activeProvider, AiProvider::ollama);
    QVERIFY(!panel()->apiKeyInput());
    QVERIFY(panel()->baseUrlInput());
}

void TestAiSettingsPage::thePickerListsTheServedModelsAndChoosesOne()
{
    m_keys->keys.insert(AiProvider::other, u"sk-served"_s);
    show(ModelConfig::forProvider(AiProvider::other).withBaseUrl(m_provider->baseUrl()));
    ModelPickerDialog* picker = openPicker(ModelTier::standard);
    QVERIFY(picker);
    QCOMPARE(picker->windowTitle(), u"Standard Model"_s);
    QCOMPARE(picker->searchField()->placeholderText(), u"Search or type a model id…"_s);
    QCOMPARE(picker->focusWidget(), picker->searchField());
    QVERIFY(picker->isLoading());
    QVERIFY(!picker->refreshButton()->isEnabled());
    QVERIFY(!picker->clearButton()->isVisible()); // no current model
    QTRY_VERIFY(!picker->isLoading());
    QVERIFY(picker->refreshButton()->isEnabled());
    // The chat models, by name; the embedding model is left out.
    ModelPickerListModel* models = picker->listModel();
    QCOMPARE(models->rowCount(), 3);
    QCOMPARE(models->at(0).id, u"alpha-chat"_s);
    QCOMPARE(models->at(2).displayName, u"Zeta Chat"_s);
    QCOMPARE(models->data(models->index(2), ModelPickerListModel::PriceRole).toString(),
             u"$2 / $8"_s);
    QCOMPARE(picker->footer()->text(), u"3 chat models · price per 1M tokens (input / output)"_s);
    QVERIFY(picker->list()->isVisible());

    QTest::keyClicks(picker->searchField(), u"ZET"_s);
    QCOMPARE(models->rowCount(), 1);
    QVERIFY(picker->customRow()->isVisible()); // "ZET" is no model's id
    QCOMPARE(picker->footer()->text(), u"3 chat models · price per 1M tokens (input / output)"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    QCOMPARE(picker->focusWidget(), picker->list());
    QTest::keyClick(picker->list(), Qt::Key_Return);
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(m_config.modelFor(ModelTier::standard), u"zeta-chat"_s);
    TierModelPicker* standard = panel()->tierPicker(ModelTier::standard);
    QCOMPARE(standard->field()->value(), u"zeta-chat"_s);
    // The listing's price made its way into the catalogue: the cost is tracked.
    QVERIFY(!standard->notice()->isVisible());

    // Opened again: the cached list, the current model ticked and selected, Clear offered.
    const qsizetype requests = m_server->requests().size();
    picker = openPicker(ModelTier::standard);
    QVERIFY(picker);
    QTRY_VERIFY(!picker->isLoading());
    QCOMPARE(m_server->requests().size(), requests);
    QVERIFY(picker->clearButton()->isVisible());
    QCOMPARE(picker->list()->currentIndex().row(), 2);
    QVERIFY(models != picker->listModel());
    QVERIFY(picker->listModel()
                ->data(picker->list()->currentIndex(), ModelPickerListModel::CurrentRole)
                .toBool());
    // A click on a row chooses it.
    const QRect row = picker->list()->visualRect(picker->listModel()->index(0));
    QTest::mouseClick(picker->list()->viewport(), Qt::LeftButton, {}, row.center());
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(m_config.modelFor(ModelTier::standard), u"alpha-chat"_s);
    // The refresh button lists afresh.
    picker = openPicker(ModelTier::light);
    QTRY_VERIFY(!picker->isLoading());
    QTest::mouseClick(picker->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!picker->isLoading());
    QCOMPARE(m_server->requests().size(), requests + 1);
    picker->reject();
}

void TestAiSettingsPage::aTypedModelIdIsTakenAndItsCostMayBeUntracked()
{
    m_keys->keys.insert(AiProvider::other, u"sk-served"_s);
    show(ModelConfig::forProvider(AiProvider::other).withBaseUrl(m_provider->baseUrl()));
    ModelPickerDialog* picker = openPicker(ModelTier::light);
    QVERIFY(picker);
    QTRY_VERIFY(!picker->isLoading());
    QTest::keyClicks(picker->searchField(), u"  my-own-model "_s);
    QCOMPARE(picker->listModel()->rowCount(), 0);
    QVERIFY(picker->emptyText()->isVisible());
    QCOMPARE(picker->emptyText()->text(),
             u"No matching models. Type a model id above to use a custom one."_s);
    QVERIFY(picker->customRow()->isVisible());
    QCOMPARE(picker->customRow()->accessibleName(), u"Use “my-own-model” as a custom model id"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Enter);
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(m_config.modelFor(ModelTier::light), u"my-own-model"_s);
    TierModelPicker* light = panel()->tierPicker(ModelTier::light);
    QCOMPARE(light->field()->value(), u"my-own-model"_s);
    QVERIFY(light->notice()->isVisible());
    // The custom row chooses by click too.
    picker = openPicker(ModelTier::advanced);
    QTRY_VERIFY(!picker->isLoading());
    QTest::keyClicks(picker->searchField(), u"alpha"_s);
    QTest::mouseClick(picker->customRow(), Qt::LeftButton);
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(m_config.modelFor(ModelTier::advanced), u"alpha"_s);
}

void TestAiSettingsPage::enterTakesTheHighlightedModelOverWhatWasTyped()
{
    m_keys->keys.insert(AiProvider::other, u"sk-served"_s);
    show(ModelConfig::forProvider(AiProvider::other)
             .withBaseUrl(m_provider->baseUrl())
             .withModel(ModelTier::standard, u"zeta-chat"_s));
    // Part of a listed id: the highlighted match is chosen, not the fragment.
    ModelPickerDialog* picker = openPicker(ModelTier::light);
    QTRY_VERIFY(!picker->isLoading());
    QTest::keyClicks(picker->searchField(), u"chat"_s);
    QCOMPARE(picker->listModel()->rowCount(), 3);
    QCOMPARE(picker->customRow()->accessibleName(), u"Use “chat” as a custom model id"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(m_config.modelFor(ModelTier::light), u"alpha-chat"_s);

    // The first Down moves the highlight; Enter takes that row.
    picker = openPicker(ModelTier::advanced);
    QTRY_VERIFY(!picker->isLoading());
    QTest::keyClicks(picker->searchField(), u"chat"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    QCOMPARE(picker->focusWidget(), picker->list());
    QCOMPARE(picker->list()->currentIndex().row(), 1);
    QTest::keyClick(picker->list(), Qt::Key_Return);
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(m_config.modelFor(ModelTier::advanced), picker->listModel()->at(1).id);

    // A listed id typed whole is that model.
    picker = openPicker(ModelTier::standard);
    QTRY_VERIFY(!picker->isLoading());
    QTest::keyClicks(picker->searchField(), u"mid-chat"_s);
    QVERIFY(!picker->customRow()->isVisible());
    QTest::keyClick(picker->searchField(), Qt::Key_Enter);
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(m_config.modelFor(ModelTier::standard), u"mid-chat"_s);
}

void TestAiSettingsPage::clearAndCancelInThePicker()
{
    m_keys->keys.insert(AiProvider::openai, u"sk-served"_s);
    show(ModelConfig::forProvider(AiProvider::openai).withModel(ModelTier::light, u"gpt-x"_s));
    qputenv("QUELLOR_OPENAI_BASE_URL", m_provider->baseUrl().toUtf8());
    ModelPickerDialog* picker = openPicker(ModelTier::light);
    QVERIFY(picker);
    QTRY_VERIFY(!picker->isLoading());
    QTest::mouseClick(picker->findChild<QPushButton*>(u"cancelPicker"_s), Qt::LeftButton);
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(m_changes, 0);
    picker = openPicker(ModelTier::light);
    QTRY_VERIFY(!picker->isLoading());
    QTest::keyClick(picker, Qt::Key_Escape);
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(m_changes, 0);
    // Clear returns the tier to the catalogue default.
    picker = openPicker(ModelTier::light);
    QVERIFY(picker->clearButton()->isVisible());
    QTest::mouseClick(picker->clearButton(), Qt::LeftButton);
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(m_changes, 1);
    QCOMPARE(m_config.modelFor(ModelTier::light), u"gpt-4.1-nano"_s);
    qunsetenv("QUELLOR_OPENAI_BASE_URL");
}

void TestAiSettingsPage::listingFailuresShowWithRetry()
{
    // A provider that needs a key and has none: discovery's own words, with Retry.
    show(ModelConfig::forProvider(AiProvider::openrouter).withBaseUrl(m_provider->baseUrl()));
    ModelPickerDialog* picker = openPicker(ModelTier::light);
    QVERIFY(picker);
    QTRY_VERIFY(!picker->isLoading());
    QCOMPARE(picker->errorText()->text(), u"A OpenRouter API key is required to list models."_s);
    QVERIFY(picker->retryButton()->isVisible());
    QVERIFY(!picker->footer()->isVisible());
    // The wrong key: the provider answers 401.
    m_keys->keys.insert(AiProvider::openrouter, u"sk-wrong"_s);
    QTest::mouseClick(picker->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(!picker->isLoading());
    QCOMPARE(picker->errorText()->text(),
             u"Couldn't authenticate with OpenRouter. Check your API key."_s);
    // Fixed in the keyring meanwhile: Retry reads the key again and lists.
    m_keys->keys.insert(AiProvider::openrouter, u"sk-served"_s);
    QTest::mouseClick(picker->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(!picker->isLoading());
    QVERIFY(picker->list()->isVisible());
    QCOMPARE(picker->listModel()->rowCount(), 3);
    picker->reject();
}

void TestAiSettingsPage::theKeyIsObscuredAndStoredTrimmed()
{
    show(ModelConfig::forProvider(AiProvider::openai));
    ApiKeyInput* key = panel()->apiKeyInput();
    QTRY_VERIFY(!key->isLoading());
    QCOMPARE(key->field()->text(), QString());
    QCOMPARE(key->field()->echoMode(), QLineEdit::Password);
    QCOMPARE(key->field()->accessibleName(), u"OpenAI API Key"_s);
    QVERIFY(!key->saveButton()->isEnabled());
    QVERIFY(!key->clearButton()->isEnabled());

    // Pasted with the spaces and the line break a copy often brings.
    QGuiApplication::clipboard()->setText(u"  sk-pasted-key\n"_s);
    key->field()->setFocus();
    QTest::keyClick(key->field(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(key->isChanged());
    QVERIFY(key->saveButton()->isEnabled());
    QCOMPARE(key->eyeButton()->accessibleName(), u"Show key"_s);
    QTest::mouseClick(key->eyeButton(), Qt::LeftButton);
    QCOMPARE(key->field()->echoMode(), QLineEdit::Normal);
    QCOMPARE(key->eyeButton()->accessibleName(), u"Hide key"_s);
    QTest::mouseClick(key->eyeButton(), Qt::LeftButton);
    QCOMPARE(key->field()->echoMode(), QLineEdit::Password);
    QTest::mouseClick(key->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(key->isSaved());
    QCOMPARE(m_keys->keys.value(AiProvider::openai), u"sk-pasted-key"_s);
    QCOMPARE(key->field()->text(), u"sk-pasted-key"_s);
    QCOMPARE(key->statusLine()->text(), u"Key saved"_s);
    QVERIFY(!key->saveButton()->isEnabled());

    // Typing clears "Key saved"; a key with a line break inside is refused and not stored.
    key->field()->selectAll();
    QTest::keyClicks(key->field(), u"sk-two"_s);
    QVERIFY(!key->isSaved());
    QVERIFY(!key->statusLine()->isVisible());
    QGuiApplication::clipboard()->setText(u"sk-two\nsecond line"_s);
    key->field()->selectAll();
    QTest::keyClick(key->field(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(key->field()->text().contains(u'\n'));
    QTest::mouseClick(key->saveButton(), Qt::LeftButton);
    QVERIFY2(key->statusLine()->text().contains(u"line break"_s),
             qPrintable(key->statusLine()->text()));
    QCOMPARE(m_keys->keys.value(AiProvider::openai), u"sk-pasted-key"_s);

    // Spaces alone remove the key, and say so.
    key->field()->selectAll();
    QTest::keyClicks(key->field(), u"   "_s);
    QTest::keyClick(key->field(), Qt::Key_Return); // Enter saves too
    QTRY_VERIFY(key->isSaved());
    QVERIFY(!m_keys->keys.contains(AiProvider::openai));
    QCOMPARE(key->statusLine()->text(), u"Key saved"_s);
    QCOMPARE(key->field()->text(), QString());

    // The bin removes a stored key.
    m_keys->keys.insert(AiProvider::openai, u"sk-old"_s);
    key->field()->setText(u"sk-old"_s);
    QVERIFY(key->clearButton()->isEnabled());
    QTest::mouseClick(key->clearButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_keys->keys.contains(AiProvider::openai));
    QCOMPARE(key->field()->text(), QString());
    QVERIFY(!key->isSaved());
    QVERIFY(!key->clearButton()->isEnabled());
}

void TestAiSettingsPage::aKeyringThatFailsIsSaidAndNothingIsKept()
{
    const QString locked = u"The system keyring is locked, so API keys cannot be read or "
                           u"changed. Unlock it (log in again, or open Passwords and Keys) and "
                           u"try again."_s;
    m_keys->failure = locked;
    show(ModelConfig::forProvider(AiProvider::openai));
    ApiKeyInput* key = panel()->apiKeyInput();
    QTRY_VERIFY(!key->isLoading());
    QCOMPARE(key->statusLine()->text(), locked);
    QCOMPARE(key->statusLine()->property("textTone").toString(), u"error"_s);
    key->field()->setFocus();
    QTest::keyClicks(key->field(), u"sk-typed-while-locked"_s);
    QTest::mouseClick(key->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(key->statusLine()->text(), locked);
    QVERIFY(!key->isSaved());
    QVERIFY(m_keys->keys.isEmpty());
    // The typed key waits in the field for another try, and goes in once the keyring is open.
    QCOMPARE(key->field()->text(), u"sk-typed-while-locked"_s);
    QVERIFY(key->saveButton()->isEnabled());
    m_keys->failure.reset();
    QTest::mouseClick(key->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(key->isSaved());
    QCOMPARE(m_keys->keys.value(AiProvider::openai), u"sk-typed-while-locked"_s);

    // The picker and the test say the same for a provider that needs the key...
    m_keys->failure = locked;
    ModelPickerDialog* picker = openPicker(ModelTier::light);
    QTRY_VERIFY(!picker->isLoading());
    QCOMPARE(picker->errorText()->text(), locked);
    picker->reject();
    // ...while a local server lists its models without one.
    QComboBox* providers = panel()->providerBox();
    providers->setCurrentIndex(-1);
    providers->setFocus();
    QTest::keyClick(providers, Qt::Key_End);
    QTest::keyClick(providers, Qt::Key_Up);
    QTest::keyClick(providers, Qt::Key_Up); // LM Studio
    QCOMPARE(m_config.activeProvider, AiProvider::lmstudio);
    LoopbackHttpServer openServer;
    FakeProvider open(openServer, Protocol::openAi); // asks for no key
    open.listing(listing());
    BaseUrlInput* address = panel()->baseUrlInput();
    address->field()->setText(open.baseUrl());
    QTest::keyClick(address->field(), Qt::Key_Return);
    QCOMPARE(m_config.baseUrlOverride(), open.baseUrl());
    panel()->testButton()->test();
    QTRY_VERIFY(panel()->testButton()->result().has_value());
    QCOMPARE(panel()->testButton()->result()->message, u"Connected — 3 models available."_s);
    QTRY_VERIFY(!panel()->apiKeyInput()->isLoading());
    QCOMPARE(panel()->apiKeyInput()->statusLine()->text(), locked);
}

void TestAiSettingsPage::theServerAddressTakesOnlyWebAddresses()
{
    show(ModelConfig::forProvider(AiProvider::other));
    BaseUrlInput* address = panel()->baseUrlInput();
    QCOMPARE(address->helpLine()->text(),
             u"Enter the full base URL, ending in /v1 (e.g. http://localhost:8000/v1)."_s);
    QVERIFY(!address->saveButton()->isEnabled());
    address->field()->setFocus();
    QTest::keyClicks(address->field(), u"not a url"_s);
    QVERIFY(address->saveButton()->isEnabled());
    QTest::mouseClick(address->saveButton(), Qt::LeftButton);
    QVERIFY(address->errorLine()->isVisible());
    QVERIFY(address->errorLine()->text().startsWith(u"Enter a web address"_s));
    QCOMPARE(m_changes, 0);
    address->field()->selectAll();
    QTest::keyClicks(address->field(), u"https://me:hunter2@proxy.example/v1"_s);
    QVERIFY(!address->errorLine()->isVisible()); // typing clears the complaint
    QTest::keyClick(address->field(), Qt::Key_Return);
    QVERIFY(address->errorLine()->text().contains(u"user name and password"_s));
    QVERIFY(!address->errorLine()->text().contains(u"hunter2"_s));
    QCOMPARE(m_changes, 0);
    address->field()->selectAll();
    QTest::keyClicks(address->field(), u"  https://proxy.example/v1  "_s);
    QTest::keyClick(address->field(), Qt::Key_Return);
    QCOMPARE(m_changes, 1);
    QCOMPARE(m_config.baseUrlOverride(), u"https://proxy.example/v1"_s);
    QCOMPARE(address->field()->text(), u"https://proxy.example/v1"_s);
    QVERIFY(!address->saveButton()->isEnabled());
    // Blank: back to no address of one's own.
    address->field()->selectAll();
    QTest::keyClick(address->field(), Qt::Key_Delete);
    QTest::mouseClick(address->saveButton(), Qt::LeftButton);
    QCOMPARE(m_changes, 2);
    QCOMPARE(m_config.baseUrlOverride(), std::nullopt);
    // LM Studio's default shows as the hint.
    panel()->providerBox()->setFocus();
    QTest::keyClick(panel()->providerBox(), Qt::Key_Up);
    QTest::keyClick(panel()->providerBox(), Qt::Key_Up);
    QCOMPARE(m_config.activeProvider, AiProvider::lmstudio);
    QCOMPARE(panel()->baseUrlInput()->helpLine()->text(),
             u"Leave blank to use the default (http://localhost:1234/v1)."_s);
}

void TestAiSettingsPage::testConnectionSaysWhatItFound()
{
    m_keys->keys.insert(AiProvider::other, u"sk-wrong"_s);
    show(ModelConfig::forProvider(AiProvider::other).withBaseUrl(m_provider->baseUrl()));
    TestConnectionButton* test = panel()->testButton();
    QVERIFY(!test->resultLine()->isVisible());
    QTest::mouseClick(test->button(), Qt::LeftButton);
    QVERIFY(test->isTesting());
    QCOMPARE(test->button()->text(), u"Testing…"_s);
    QVERIFY(!test->button()->isEnabled());
    QTRY_VERIFY(!test->isTesting());
    QVERIFY(test->resultLine()->isVisible());
    QCOMPARE(test->resultLine()->text(),
             u"Couldn't authenticate with Other (OpenAI-compatible). Check your API key."_s);
    QCOMPARE(test->resultLine()->property("textTone").toString(), u"error"_s);

    // The key fixed through the field: the next test connects.
    ApiKeyInput* key = panel()->apiKeyInput();
    QTRY_VERIFY(!key->isLoading());
    key->field()->selectAll();
    key->field()->setFocus();
    QTest::keyClicks(key->field(), u"sk-served"_s);
    QTest::keyClick(key->field(), Qt::Key_Return);
    QTRY_VERIFY(key->isSaved());
    QTest::keyClick(test->button(), Qt::Key_Space);
    QTRY_VERIFY(!test->isTesting());
    QCOMPARE(test->resultLine()->text(), u"Connected — 3 models available."_s);
    QCOMPARE(test->resultLine()->property("textTone").toString(), u"primary"_s);
    // A listing that carries prices: the tier picker knows them at once.
    m_view->setConfig(m_config.withModel(ModelTier::light, u"zeta-chat"_s));
    QVERIFY(!panel()->tierPicker(ModelTier::light)->notice()->isVisible());
    // A change of provider drops the result.
    panel()->providerBox()->setFocus();
    QTest::keyClick(panel()->providerBox(), Qt::Key_Home);
    QVERIFY(!panel()->testButton()->resultLine()->isVisible());
}

QTEST_MAIN(TestAiSettingsPage)
#include "tst_ai_settings_page.moc"
