// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/message_exception.h"
#include "halvark_core/ai/ai_provider.h"

#include <QFuture>
#include <QString>

#include <optional>

// The secure store could not be used (no Secret Service, locked, access denied).
class KeyStoreError : public MessageException<KeyStoreError> {
public:
    using MessageException::MessageException;
};

// The providers' API keys, one secure entry per provider. Keys are never logged, shown
// or written anywhere else; failures arrive as KeyStoreError on the futures.
class ApiKeyStore {
public:
    virtual ~ApiKeyStore() = default;

    // The stored key, or none when the provider has no entry.
    virtual QFuture<std::optional<QString>> getKey(AiProvider provider) = 0;
    // Creates or replaces the entry with the text exactly as given.
    virtual QFuture<void> setKey(AiProvider provider, const QString& key) = 0;
    // Deletes the entry; deleting a missing entry succeeds.
    virtual QFuture<void> clearKey(AiProvider provider) = 0;

    // "halvark_api_key_openai"
    static QString entryName(AiProvider provider);
};
