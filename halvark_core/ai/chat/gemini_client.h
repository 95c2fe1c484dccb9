// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/chat/http_chat_client.h"

// Google's streamGenerateContent with alt=sse. The stream has no end marker: the last
// chunk carries the finish reason and the connection closes.
class GeminiClient : public HttpChatClient {
public:
    GeminiClient(QString baseUrl, std::optional<QString> apiKey);

    ChatStream* streamChat(const ChatRequest& request) override;
    // The protocol's answer decoder on its own (for tests and fuzzing).
    static std::unique_ptr<StreamDecoder> makeDecoder();
    QFuture<QList<ListedModel>> listModels() override;

protected:
    void addHeaders(QNetworkRequest& request) const override;
};
