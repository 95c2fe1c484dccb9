// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/chat_provider_factory.h"

#include "app/core/text/text_lines.h"
#include "halvark_core/ai/chat/anthropic_client.h"
#include "halvark_core/ai/chat/gemini_client.h"
#include "halvark_core/ai/chat/ollama_client.h"
#include "halvark_core/ai/chat/openai_compatible_client.h"
#include "halvark_core/ai/remote_endpoints.h"

using namespace Qt::StringLiterals;

namespace {

// Picks the client class and server address for a provider. createChatProvider settles the
// address, a given one before the provider's default, and clientFor builds the client. The
// providers with a remote_endpoints address ignore the one passed in. The result stays an
// HttpChatClient until the local-server flag is set and is handed out as a plain ChatClient.
std::unique_ptr<HttpChatClient> clientFor(AiProvider provider, const std::optional<QString>& apiKey,
                                          const QString& server)
{
    switch (provider) {
    case AiProvider::openai:
        return std::make_unique<OpenAiCompatibleClient>(
            remote_endpoints::openAi(), apiKey, OpenAiCompatibleClient::Options{u"openai"_s});
    case AiProvider::anthropic:
        return std::make_unique<AnthropicClient>(remote_endpoints::anthropic(), apiKey);
    case AiProvider::gemini:
        return std::make_unique<GeminiClient>(remote_endpoints::gemini(), apiKey);
    case AiProvider::grok:
        return std::make_unique<OpenAiCompatibleClient>(
            remote_endpoints::xai(), apiKey, OpenAiCompatibleClient::Options{u"xai"_s, true});
    case AiProvider::openrouter:
        return std::make_unique<OpenAiCompatibleClient>(
            server, apiKey, OpenAiCompatibleClient::Options{u"openrouter"_s});
    case AiProvider::ollama:
        return std::make_unique<OllamaClient>(server);
    case AiProvider::lmstudio:
    case AiProvider::llamacpp:
    case AiProvider::other:
        return std::make_unique<OpenAiCompatibleClient>(
            server, apiKey,
            OpenAiCompatibleClient::Options{ai_provider::info(provider).pricingKey});
    }
    // The switch has no default label, so compilers that check enum switches can point out a new
    // provider without a case.
    Q_UNREACHABLE();
    return nullptr;
}

} // namespace

std::unique_ptr<ChatClient> createChatProvider(AiProvider provider,
                                               const std::optional<QString>& apiKey,
                                               const std::optional<QString>& baseUrl)
{
    std::optional<QString> address;
    // An address of blanks only counts as not given.
    if (baseUrl && !text::trimmed(*baseUrl).isEmpty())
        address = text::trimmed(*baseUrl).toString();
    else
        address = ai_provider::info(provider).defaultBaseUrl;
    // With neither a given nor a default address the client gets an empty one, which it reports as
    // an error on its first request.
    std::unique_ptr<HttpChatClient> client =
        clientFor(provider, apiKey, address.value_or(QString()));
    // Local servers get the longer wait for the first byte, ten minutes instead of five.
    client->setLocalServer(ai_provider::info(provider).isLocal);
    return client;
}
