// SPDX-License-Identifier: MIT
// The AI Models page over the real Secret Service (tests/support/with_keyring.sh starts
// GNOME Keyring in its own D-Bus session), then with no keyring at all
// (QUELLOR_NO_KEYRING, no session bus): keys go only into the keyring, and without one the
// page says so, keeps nothing, and a local server still works.
#include "halvark_core/ai/discovery/model_discovery_service.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/api_keys/secret_service_key_store.h"
#include "halvark_core/settings/ai_settings_view.h"
#include "halvark_core/settings/api_key_input.h"
#include "halvark_core/settings/model_picker_dialog.h"
#include "halvark_core/settings/model_picker_list_model.h"
#include "halvark_core/settings/provider_settings_panel.h"
#include "halvark_core/settings/test_connection_button.h"
#include "halvark_core/settings/tier_model_picker.h"
#include "tests/support/await_future.h"
#include "tests/support/fake_provider.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

bool noKeyring()
{
    return qEnvironmentVariableIsSet("QUELLOR_NO_KEYRING");
}

// Whether a text appears in any file under the folder (settings files, caches).
bool anyFileHolds(const QString& folder, const QByteArray& text)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

} // namespace

class TestAiSettingsKeyring : public QObject {
    Q_OBJECT

private slots:
    void aPastedKeyGoesIntoTheKeyringTrimmed();
    void withoutAKeyringThePageSaysSoAndLocalServersWork();

private:
    SecretServiceKeyStore m_keys;
    ModelDiscoveryService m_discovery;
    PricingCatalog m_catalog;
};

void TestAiSettingsKeyring::aPastedKeyGoesIntoTheKeyringTrimmed()
{
    if (noKeyring())
        QSKIP("runs under with_keyring.sh");
    awaitFuture(m_keys.setKey(AiProvider::openai, u"sk-stored-earlier"_s));
    AiSettingsView view(ModelConfig::forProvider(AiProvider::openai),
                        {m_keys, m_discovery, m_catalog});
    view.show();
    ApiKeyInput* key = view.panel()->apiKeyInput();
    QTRY_VERIFY(!key->isLoading());
    QCOMPARE(key->field()->text(), u"sk-stored-earlier"_s);
    QCOMPARE(key->field()->echoMode(), QLineEdit::Password);
    key->field()->selectAll();
    key->field()->setFocus();
    QTest::keyClicks(key->field(), u"  sk-real-key "_s);
    QTest::keyClick(key->field(), Qt::Key_Return); // Enter saves as the button does
    QTRY_VERIFY(key->isSaved());
    QCOMPARE(awaitFuture(m_keys.getKey(AiProvider::openai)), u"sk-real-key"_s);
    QCOMPARE(key->statusLine()->text(), u"Key saved"_s);
    // Nowhere but the keyring: no settings or cache file of this home holds it.
    QVERIFY(!anyFileHolds(QDir::homePath() + u"/.config"_s, "sk-real-key"));
    QVERIFY(!anyFileHolds(QDir::homePath() + u"/.cache"_s, "sk-real-key"));
    // A page made later reads it back; the bin removes it.
    AiSettingsView again(ModelConfig::forProvider(AiProvider::openai),
                         {m_keys, m_discovery, m_catalog});
    ApiKeyInput* second = again.panel()->apiKeyInput();
    QTRY_VERIFY(!second->isLoading());
    QCOMPARE(second->field()->text(), u"sk-real-key"_s);
    QTest::mouseClick(second->clearButton(), Qt::LeftButton);
    QTRY_COMPARE(second->field()->text(), QString());
    QCOMPARE(awaitFuture(m_keys.getKey(AiProvider::openai)), std::nullopt);
}

void TestAiSettingsKeyring::withoutAKeyringThePageSaysSoAndLocalServersWork()
{
    if (!noKeyring())
        QSKIP("runs with no session bus (QUELLOR_NO_KEYRING)");
    LoopbackHttpServer server;
    FakeProvider local(server, FakeProvider::Protocol::openAi);
    local.listing(R"({"data":[{"id":"local-model"}]})");

    AiSettingsView view(ModelConfig::forProvider(AiProvider::openai),
                        {m_keys, m_discovery, m_catalog});
    view.show();
    ApiKeyInput* key = view.panel()->apiKeyInput();
    QTRY_VERIFY_WITH_TIMEOUT(!key->isLoading(), 15000);
    const QString said = key->statusLine()->text();
    QVERIFY2(said.contains(u"keyring"_s) && said.contains(u"not available"_s), qPrintable(said));
    key->field()->setFocus();
    QTest::keyClicks(key->field(), u"sk-nowhere-else"_s);
    QTest::mouseClick(key->saveButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        key->statusLine()->text().contains(u"not available"_s) && key->isChanged(), 15000);
    QVERIFY(!key->isSaved());
    QVERIFY(!anyFileHolds(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                          "sk-nowhere-else"));

    // LM Studio lists and tests without a key.
    view.setConfig(ModelConfig::forProvider(AiProvider::lmstudio).withBaseUrl(local.baseUrl()));
    TestConnectionButton* test = view.panel()->testButton();
    test->test();
    QTRY_VERIFY_WITH_TIMEOUT(test->result().has_value(), 15000);
    QCOMPARE(test->result()->message, u"Connected — 1 model available."_s);
    TierModelPicker* light = view.panel()->tierPicker(ModelTier::light);
    light->openPicker();
    ModelPickerDialog* picker = light->picker();
    QTRY_VERIFY_WITH_TIMEOUT(!picker->isLoading(), 15000);
    QCOMPARE(picker->listModel()->rowCount(), 1);
    picker->reject();
}

QTEST_MAIN(TestAiSettingsKeyring)
#include "tst_ai_settings_keyring.moc"
