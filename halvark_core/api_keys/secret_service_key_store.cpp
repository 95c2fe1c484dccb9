// SPDX-License-Identifier: MIT
#include "halvark_core/api_keys/secret_service_key_store.h"

#include <QDBusConnection>
#include <QPromise>
#include <qt6keychain/keychain.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The store's own words; the key itself never appears in them.
KeyStoreError errorOf(const QKeychain::Job& job)
{
    const QString unavailable =
        u"The system keyring (Secret Service) is not available, so API keys cannot be stored or "
        u"read. Start GNOME Keyring or KWallet and try again."_s;
    // Without a session bus QtKeychain reports only a generic error.
    if (job.error() == QKeychain::OtherError && !QDBusConnection::sessionBus().isConnected())
        return KeyStoreError(unavailable + u" ("_s + job.errorString() + u")"_s);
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
        if (read->error() == QKeychain::NoError)
            promise->addResult(std::optional<QString>(read->textData()));
        else if (read->error() == QKeychain::EntryNotFound)
            promise->addResult(std::optional<QString>());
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
    auto* job = prepare<QKeychain::DeletePasswordJob>(provider);
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* done) {
        if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound)
            promise->setException(errorOf(*done));
        promise->finish();
    });
    job->start();
    return promise->future();
}
