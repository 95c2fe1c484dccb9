// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/api_keys/api_key_store.h"

#include <QFuture>
#include <QMap>

// Keys in memory, for tests of code above the secure store (the store itself is tested
// against the real Secret Service). It can be told to fail like a locked keyring: every
// operation then fails and nothing changes.
class MemoryKeyStore : public ApiKeyStore {
public:
    QMap<AiProvider, QString> keys;
    std::optional<QString> failure;
    int reads = 0;

    QFuture<std::optional<QString>> getKey(AiProvider provider) override
    {
        ++reads;
        if (failure)
            return QtFuture::makeExceptionalFuture<std::optional<QString>>(KeyStoreError(*failure));
        const auto found = keys.constFind(provider);
        return QtFuture::makeReadyFuture(found == keys.constEnd() ? std::optional<QString>()
                                                                  : std::optional<QString>(*found));
    }

    QFuture<void> setKey(AiProvider provider, const QString& key) override
    {
        if (failure)
            return QtFuture::makeExceptionalFuture<void>(KeyStoreError(*failure));
        keys.insert(provider, key);
        return QtFuture::makeReadyFuture();
    }

    QFuture<void> clearKey(AiProvider provider) override
    {
        if (failure)
            return QtFuture::makeExceptionalFuture<void>(KeyStoreError(*failure));
        keys.remove(provider);
        return QtFuture::makeReadyFuture();
    }
};
