// SPDX-License-Identifier: MIT
#include "halvark_core/ai/ai_provider.h"

#include "halvark_core/ai/remote_endpoints.h"

using namespace Qt::StringLiterals;

namespace ai_provider {

// Holds the fixed provider list and each provider's settings, and maps stored keys back to enum
// values. info indexes its table by the enum's numeric value, while fromKey walks the list from
// all and compares each row's key. A new provider therefore needs an enum value, a list entry and
// a table row.
const QList<AiProvider>& all()
{
    static const QList<AiProvider> providers{
        AiProvider::openai,   AiProvider::anthropic,  AiProvider::gemini,
        AiProvider::grok,     AiProvider::openrouter, AiProvider::ollama,
        AiProvider::lmstudio, AiProvider::llamacpp,   AiProvider::other};
    return providers;
}

const AiProviderInfo& info(AiProvider provider)
{
    // Cloud providers need a key and use their client's own endpoint; the local servers
    // and the custom endpoint take an address, and a key only when they were set up so.
    static const QList<AiProviderInfo> table{
        {u"openai"_s, u"OpenAI"_s, u"openai"_s, true, true, false, false, std::nullopt},
        {u"anthropic"_s, u"Anthropic"_s, u"anthropic"_s, true, true, false, false, std::nullopt},
        {u"gemini"_s, u"Google Gemini"_s, u"google"_s, true, true, false, false, std::nullopt},
        {u"grok"_s, u"xAI (Grok)"_s, u"xai"_s, true, true, false, false, std::nullopt},
        {u"openrouter"_s, u"OpenRouter"_s, u"openrouter"_s, true, true, false, true,
         remote_endpoints::openRouter()},
        {u"ollama"_s, u"Ollama"_s, u"ollama"_s, false, false, true, true,
         u"http://localhost:11434"_s},
        {u"lmstudio"_s, u"LM Studio"_s, u"lmstudio"_s, false, true, true, true,
         u"http://localhost:1234/v1"_s},
        {u"llamacpp"_s, u"llama.cpp"_s, u"llamacpp"_s, false, true, true, true,
         u"http://localhost:8080/v1"_s},
        {u"other"_s, u"Other (OpenAI-compatible)"_s, u"other"_s, false, true, false, true,
         std::nullopt},
    };
    // Rows must follow the enum's declaration order: grok has value 3 and so takes the fourth row.
    // A row out of place would silently give one provider another's key and address.
    return table[qsizetype(provider)];
}

// The match is exact and case-sensitive: "grok" gives AiProvider::grok, while "Grok" or an empty
// key gives nullopt.
std::optional<AiProvider> fromKey(QStringView key)
{
    for (const AiProvider provider : all()) {
        if (info(provider).key == key)
            return provider;
    }
    return std::nullopt;
}

} // namespace ai_provider
