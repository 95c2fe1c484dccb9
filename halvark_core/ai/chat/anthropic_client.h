// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/chat/http_chat_client.h"

// The Anthropic Messages protocol. max_tokens is required: it is the model's own output
// cap from the listing (read once per model and process), so a long rewrite is never cut
// short by a small default.
class AnthropicClient : public HttpChatClient {
public:
    static constexpr int kFallbackMaxTokens = 8192;

    AnthropicClient(QString baseUrl, std::optional<QString> apiKey);

    ChatStream* streamChat(const ChatRequest& request) override;
    // The protocol's answer decoder on its own (for tests and fuzzing).
    static std::unique_ptr<StreamDecoder> makeDecoder();
    QFuture<QList<ListedModel>> listModels() override;

protected:
    void addHeaders(QNetworkRequest& request) const override;

private:
    void start(const ChatRequest& request, int maxTokens, ChatStream* stream);
};
