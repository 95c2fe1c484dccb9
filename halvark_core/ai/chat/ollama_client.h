// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/chat/http_chat_client.h"

// Ollama's own /api/chat with newline-delimited JSON; never sends a key.
class OllamaClient : public HttpChatClient {
public:
    explicit OllamaClient(QString baseUrl);

    ChatStream* streamChat(const ChatRequest& request) override;
    // The protocol's answer decoder on its own (for tests and fuzzing).
    static std::unique_ptr<StreamDecoder> makeDecoder();
    QFuture<QList<ListedModel>> listModels() override;

protected:
    void addHeaders(QNetworkRequest& request) const override;
};
