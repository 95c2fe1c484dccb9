// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/api_keys/api_key_store.h"

// API keys in the desktop's Secret Service (GNOME Keyring, KWallet) through QtKeychain,
// with no plaintext fallback: when no Secret Service answers, every operation fails.
class SecretServiceKeyStore : public ApiKeyStore {
public:
    static inline const QString kService = QStringLiteral("quellor-text");

    QFuture<std::optional<QString>> getKey(AiProvider provider) override;
    QFuture<void> setKey(AiProvider provider, const QString& key) override;
    QFuture<void> clearKey(AiProvider provider) override;
};
