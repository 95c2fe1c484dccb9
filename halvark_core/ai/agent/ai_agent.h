// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/ai_provider.h"
#include "halvark_core/ai/chat/chat_client.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class PricingCatalog;
class UsageRecorder;

// One AI run against one provider, model, key and server: streams the answer's pieces
// and, once the answer is complete (or the provider stopped it and bills it: cut at the
// output limit, refused, filtered), records its token usage and estimated cost exactly
// once. A caller that stops listening (disconnects or goes away) does not stop the run:
// the answer is still read to its end so that its usage is recorded. The agent deletes
// itself after its last signal.
class AiAgent : public QObject {
    Q_OBJECT

public:
    struct Run {
        std::optional<QString> apiKey;
        std::optional<QString> baseUrl;
        QString modelId;
        AiProvider provider = AiProvider::openai;
        QString taskLabel;
    };

    // `pricing` and `recorder` outlive the agent: their owner is the agent's parent.
    AiAgent(Run run, const PricingCatalog& pricing, UsageRecorder& recorder,
            QObject* parent = nullptr);
    ~AiAgent() override;

    // Starts the request at once; pieces, then finished() or failed(), follow from the
    // event loop. Called once.
    void sendStream(const QString& text, const std::optional<QString>& systemPrompt);

signals:
    void piece(const QString& text);
    // After the usage event has been stored.
    void finished();
    // The provider, the network or the recorder failed, or the provider stopped the
    // answer before it was whole (its usage is recorded then, before this signal).
    // accessRefused: the provider refused the key (the user mends it in the settings).
    void failed(const QString& message, bool accessRefused);

private:
    // Then ends the run: finished, or failed with `error` when given.
    void record(const std::optional<ChatUsage>& usage,
                const std::optional<QString>& error = std::nullopt);
    void end(const std::optional<QString>& error);

    Run m_run;
    const PricingCatalog& m_pricing;
    UsageRecorder& m_recorder;
    std::unique_ptr<ChatClient> m_client;
    bool m_started = false;
    bool m_accessRefused = false;
};
