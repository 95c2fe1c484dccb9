// SPDX-License-Identifier: MIT
#include "halvark_core/api_keys/secret_service_key_store.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPromise>
#include <qt6keychain/keychain.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

KeyStoreError lockedError()
{
    return KeyStoreError(
        u"The system keyring is locked, so API keys cannot be read or changed. Unlock it (log "
        u"in again, or open Passwords and Keys) and try again."_s);
}

// The store's own words; the key itself never appears in them.
KeyStoreError errorOf(const QKeychain::Job& job)
{
    const QString unavailable =
        u"The system keyring (Secret Service) is not available, so API keys cannot be stored or "
        u"read. Start GNOME Keyring or KWallet and try again."_s;
    // Without a session bus QtKeychain reports only a generic error.
    if (job.error() == QKeychain::OtherError && !QDBusConnection::sessionBus().isConnected())
        return KeyStoreError(unavailable + u" ("_s + job.errorString() + u")"_s);
    // GNOME Keyring refuses writes to a locked collection with "access denied".
    if (job.errorString().contains(u"locked"_s, Qt::CaseInsensitive))
        return lockedError();
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
        return KeyStoreError(unavailable);
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return KeyStoreError(u"Access to the system keyring was denied: "_s + job.errorString());
    default:
        return KeyStoreError(u"The system keyring failed: "_s + job.errorString());
    }
}

// A locked collection hides its items: the Secret Service answers "not found" for a read
// or a delete there. Whether the default collection is locked tells the two apart; when
// the question cannot be asked (another backend, no such alias), the answer stands.
void whenUnlocked(QObject* context, std::function<void()> unlocked, std::function<void()> locked)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets/aliases/default"_s,
        u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    call << u"org.freedesktop.Secret.Collection"_s << u"Locked"_s;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, unlocked, locked] {
                         watcher->deleteLater();
                         const QDBusPendingReply<QDBusVariant> reply = *watcher;
                         if (!reply.isError() && reply.value().variant().toBool())
                             locked();
                         else
                             unlocked();
                     });
}

template <typename Job>
Job* prepare(AiProvider provider)
{
    auto* job = new Job(SecretServiceKeyStore::kService);
    job->setAutoDelete(true);
    job->setKey(ApiKeyStore::entryName(provider));
    // Never a plaintext copy in a settings file when the keyring is missing.
    job->setInsecureFallback(false);
    return job;
}

} // namespace

QFuture<std::optional<QString>> SecretServiceKeyStore::getKey(AiProvider provider)
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* job = prepare<QKeychain::ReadPasswordJob>(provider);
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* done) {
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(done);
        if (read->error() == QKeychain::EntryNotFound) {
            whenUnlocked(
                QCoreApplication::instance(),
                [promise] {
                    promise->addResult(std::optional<QString>());
                    promise->finish();
                },
                [promise] {
                    promise->setException(lockedError());
                    promise->finish();
                });
            return;
        }
        if (read->error() == QKeychain::NoError)
            promise->addResult(std::optional<QString>(read->textData()));
        else
            promise->setException(errorOf(*read));
        promise->finish();
    });
    job->start();
    return promise->future();
}

QFuture<void> SecretServiceKeyStore::setKey(AiProvider provider, const QString& key)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* job = prepare<QKeychain::WritePasswordJob>(provider);
    job->setTextData(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* done) {
        if (done->error() != QKeychain::NoError)
            promise->setException(errorOf(*done));
        promise->finish();
    });
    job->start();
    return promise->future();
}

QFuture<void> SecretServiceKeyStore::clearKey(AiProvider provider)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // A locked collection answers a delete as if it had nothing to delete (or as done, when
    // its unlock prompt cannot show), so a removal that must not pass for done asks first.
    whenUnlocked(
        QCoreApplication::instance(),
        [promise, provider] {
            auto* job = prepare<QKeychain::DeletePasswordJob>(provider);
            QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* done) {
                if (done->error() != QKeychain::NoError &&
                    done->error() != QKeychain::EntryNotFound)
                    promise->setException(errorOf(*done));
                promise->finish();
            });
            job->start();
        },
        [promise] {
            promise->setException(lockedError());
            promise->finish();
        });
    return promise->future();
}
