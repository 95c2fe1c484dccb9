// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The language-model providers a user can choose. The value name is the provider's key
// wherever it is stored as text (JSON, keyring entries, cache keys).
enum class AiProvider {
    openai,
    anthropic,
    gemini,
    grok,
    openrouter,
    ollama,
    lmstudio,
    llamacpp,
    other
};

struct AiProviderInfo {
    QString key;         // the value name
    QString displayName; // "Google Gemini"
    QString pricingKey;  // the provider's key in the pricing catalogue
    bool requiresApiKey; // a run or a listing refuses to start without a key
    bool acceptsApiKey;  // the provider takes a key at all
    bool isLocal;        // a server on the user's machine or network: never priced
    bool allowsBaseUrl;  // the settings offer a server-address field
    std::optional<QString> defaultBaseUrl;
};

namespace ai_provider {

const QList<AiProvider>& all();
const AiProviderInfo& info(AiProvider provider);
inline QString key(AiProvider provider)
{
    return info(provider).key;
}
inline QString displayName(AiProvider provider)
{
    return info(provider).displayName;
}
// The provider whose key this is, or none.
std::optional<AiProvider> fromKey(QStringView key);

} // namespace ai_provider
