// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/chat/http_chat_client.h"

// The OpenAI chat-completions protocol: OpenAI, xAI, OpenRouter, LM Studio, llama.cpp
// and any compatible server. Usage is asked for with stream_options.include_usage.
class OpenAiCompatibleClient : public HttpChatClient {
public:
    struct Options {
        QString name;                    // "openai", "openrouter", "lmstudio", ...
        bool addReasoningTokens = false; // xAI leaves reasoning out of completion_tokens
    };

    OpenAiCompatibleClient(QString baseUrl, std::optional<QString> apiKey, Options options);

    ChatStream* streamChat(const ChatRequest& request) override;
    // The protocol's answer decoder on its own (for tests and fuzzing).
    static std::unique_ptr<StreamDecoder> makeDecoder(bool addReasoningTokens);
    QFuture<QList<ListedModel>> listModels() override;

protected:
    void addHeaders(QNetworkRequest& request) const override;

private:
    Options m_options;
};
