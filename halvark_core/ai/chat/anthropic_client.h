// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/chat/anthropic_output_caps.h"
#include "halvark_core/ai/chat/http_chat_client.h"

#include <QDateTime>

#include <functional>

// The Anthropic Messages protocol. max_tokens is required: it is the model's own output
// cap from the listing, kept on disk for a week (anthropic_output_caps), or the cap
// Anthropic documents for the model's family, so a long rewrite is never cut short by a
// small default.
class AnthropicClient : public HttpChatClient {
public:
    AnthropicClient(QString baseUrl, std::optional<QString> apiKey);

    // Tests keep the caps elsewhere and set the time.
    void setCapsFile(QString path) { m_capsFile = std::move(path); }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    ChatStream* streamChat(const ChatRequest& request) override;
    // The protocol's answer decoder on its own (for tests and fuzzing).
    static std::unique_ptr<StreamDecoder> makeDecoder();
    QFuture<QList<ListedModel>> listModels() override;

protected:
    void addHeaders(QNetworkRequest& request) const override;

private:
    void start(const ChatRequest& request, int maxTokens, ChatStream* stream);
    QDateTime now() const;

    QString m_capsFile = anthropic_output_caps::Store::defaultFilePath();
    std::function<QDateTime()> m_clock;
};
