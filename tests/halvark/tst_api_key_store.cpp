// SPDX-License-Identifier: MIT
#include "halvark_core/api_keys/secret_service_key_store.h"
#include "tests/support/await_future.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTest>

using namespace Qt::StringLiterals;

// Against the real Secret Service: tests/support/with_keyring.sh starts one.
class TestApiKeyStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order they are declared, on one object and against one
    // keyring. QUELLOR_NO_KEYRING decides which of them run: when it is set only the third does,
    // otherwise the other three.
    void storesOneEntryPerProvider();
    void keepsTheKeyExactly();
    void failsClearlyWithoutASecretService();
    // Last: the keyring stays locked afterwards (unlocking would need a prompt).
    void aLockedKeyringIsSaidAndNothingIsTaken();

private:
    // Shared by all the slots, so each uses a different provider's entry or clears what it wrote.
    SecretServiceKeyStore m_store;
};

void TestApiKeyStore::storesOneEntryPerProvider()
{
    if (qEnvironmentVariableIsSet("QUELLOR_NO_KEYRING"))
        QSKIP("runs under with_keyring.sh");
    // The names are spelled out in full so that a change to how they are built shows up here.
    QCOMPARE(ApiKeyStore::entryName(AiProvider::openai), u"halvark_api_key_openai"_s);
    QCOMPARE(ApiKeyStore::entryName(AiProvider::other), u"halvark_api_key_other"_s);
    awaitFuture(m_store.setKey(AiProvider::openai, u"sk-openai"_s));
    QCOMPARE(awaitFuture(m_store.getKey(AiProvider::openai)), u"sk-openai"_s);
    // Nothing has written this entry, so the result also shows that the OpenAI key is not returned
    // for another provider. It needs a keyring that starts without one.
    QCOMPARE(awaitFuture(m_store.getKey(AiProvider::anthropic)), std::nullopt);
    // A second write has to replace the first; the read that follows would otherwise find the old
    // key.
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
    // Trimming would lose the outer spaces and the tab, and a narrow encoding the other
    // characters.
    const QString key = u"  key with spaces, ü and 😀\t"_s;
    awaitFuture(m_store.setKey(AiProvider::gemini, key));
    QCOMPARE(awaitFuture(m_store.getKey(AiProvider::gemini)), key);
}

void TestApiKeyStore::failsClearlyWithoutASecretService()
{
    if (!qEnvironmentVariableIsSet("QUELLOR_NO_KEYRING"))
        QSKIP("runs with no session bus (QUELLOR_NO_KEYRING)");
    // Caught by hand, not with the macro used below, because the message itself is checked: it has
    // to name the keyring and must not repeat the key.
    try {
        awaitFuture(m_store.setKey(AiProvider::openai, u"sk-never-stored"_s));
        QFAIL("writing without a Secret Service must fail");
    } catch (const KeyStoreError& error) {
        QVERIFY2(error.message().contains(u"keyring"_s), qPrintable(error.message()));
        QVERIFY(!error.message().contains(u"sk-never-stored"_s));
    }
    // A read fails as well; returning nullopt would look like "no key stored".
    QVERIFY_THROWS_EXCEPTION(KeyStoreError, awaitFuture(m_store.getKey(AiProvider::openai)));
}

void TestApiKeyStore::aLockedKeyringIsSaidAndNothingIsTaken()
{
    if (qEnvironmentVariableIsSet("QUELLOR_NO_KEYRING"))
        QSKIP("runs under with_keyring.sh");
    // Written while the keyring is open, so the later read and removal concern an entry that
    // really exists.
    awaitFuture(m_store.setKey(AiProvider::grok, u"xai-before-the-lock"_s));
    QDBusMessage lock =
        QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                                       u"org.freedesktop.Secret.Service"_s, u"Lock"_s);
    // Lock takes an array of object paths, hence the list even for one. The alias stands for
    // whichever collection is the default.
    lock << QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath(u"/org/freedesktop/secrets/aliases/default"_s)});
    const QDBusMessage locked = QDBusConnection::sessionBus().call(lock);
    // If locking failed, the checks below would run against an open keyring and blame the store.
    QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));

    // A locked keyring hides its entries: a read says it is locked instead of "no key".
    auto lockedFailure = [](auto future) {
        try {
            awaitFuture(future);
        } catch (const KeyStoreError& error) {
            return error.message();
        }
        // This text lacks "keyring is locked", so a call that wrongly succeeds fails the check and
        // shows up in its output.
        return u"(no failure)"_s;
    };
    const QString read = lockedFailure(m_store.getKey(AiProvider::grok));
    QVERIFY2(read.contains(u"keyring is locked"_s), qPrintable(read));
    const QString write = lockedFailure(m_store.setKey(AiProvider::grok, u"xai-during"_s));
    QVERIFY2(write.contains(u"keyring is locked"_s), qPrintable(write));
    QVERIFY(!write.contains(u"xai-during"_s));
    // Deleting a hidden entry must not pass for done.
    const QString removal = lockedFailure(m_store.clearKey(AiProvider::grok));
    QVERIFY2(removal.contains(u"keyring is locked"_s), qPrintable(removal));
}

// No display is needed, but the D-Bus replies need the core application this macro creates.
QTEST_GUILESS_MAIN(TestApiKeyStore)
#include "tst_api_key_store.moc"
