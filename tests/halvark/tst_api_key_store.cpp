// SPDX-License-Identifier: MIT
#include "halvark_core/api_keys/secret_service_key_store.h"
#include "tests/support/await_future.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Against the real Secret Service: tests/support/with_keyring.sh starts one.
class TestApiKeyStore : public QObject {
    Q_OBJECT

private slots:
    void storesOneEntryPerProvider();
    void keepsTheKeyExactly();
    void failsClearlyWithoutASecretService();

private:
    SecretServiceKeyStore m_store;
};

void TestApiKeyStore::storesOneEntryPerProvider()
{
    if (qEnvironmentVariableIsSet("QUELLOR_NO_KEYRING"))
        QSKIP("runs under with_keyring.sh");
    QCOMPARE(ApiKeyStore::entryName(AiProvider::openai), u"halvark_api_key_openai"_s);
    QCOMPARE(ApiKeyStore::entryName(AiProvider::other), u"halvark_api_key_other"_s);
    awaitFuture(m_store.setKey(AiProvider::openai, u"sk-openai"_s));
    QCOMPARE(awaitFuture(m_store.getKey(AiProvider::openai)), u"sk-openai"_s);
    QCOMPARE(awaitFuture(m_store.getKey(AiProvider::anthropic)), std::nullopt);
    awaitFuture(m_store.setKey(AiProvider::openai, u"sk-second"_s));
    QCOMPARE(awaitFuture(m_store.getKey(AiProvider::openai)), u"sk-second"_s);
    awaitFuture(m_store.clearKey(AiProvider::openai));
    QCOMPARE(awaitFuture(m_store.getKey(AiProvider::openai)), std::nullopt);
    awaitFuture(m_store.clearKey(AiProvider::openai)); // a missing entry deletes fine
}

void TestApiKeyStore::keepsTheKeyExactly()
{
    if (qEnvironmentVariableIsSet("QUELLOR_NO_KEYRING"))
        QSKIP("runs under with_keyring.sh");
    const QString key = u"  key with spaces, ü and 😀\t"_s;
    awaitFuture(m_store.setKey(AiProvider::gemini, key));
    QCOMPARE(awaitFuture(m_store.getKey(AiProvider::gemini)), key);
}

void TestApiKeyStore::failsClearlyWithoutASecretService()
{
    if (!qEnvironmentVariableIsSet("QUELLOR_NO_KEYRING"))
        QSKIP("runs with no session bus (QUELLOR_NO_KEYRING)");
    try {
        awaitFuture(m_store.setKey(AiProvider::openai, u"sk-never-stored"_s));
        QFAIL("writing without a Secret Service must fail");
    } catch (const KeyStoreError& error) {
        QVERIFY2(error.message().contains(u"keyring"_s), qPrintable(error.message()));
        QVERIFY(!error.message().contains(u"sk-never-stored"_s));
    }
    QVERIFY_THROWS_EXCEPTION(KeyStoreError, awaitFuture(m_store.getKey(AiProvider::openai)));
}

QTEST_GUILESS_MAIN(TestApiKeyStore)
#include "tst_api_key_store.moc"
