// SPDX-License-Identifier: MIT
#include "halvark_core/ai/agent/ai_agent.h"

#include "halvark_core/ai/chat/chat_provider_factory.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/usage/usage_recorder.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

// Drives one chat request from send to stored usage. sendStream forwards text pieces as they
// arrive; completion goes through record and then end, while a failure goes straight to end unless
// the provider itself stopped the answer. Since end runs only once the recorder's future has
// settled, the final signal follows the storage attempt. The client is built from m_run, not from
// the moved-from parameter, so m_run must stay declared before m_client.
AiAgent::AiAgent(Run run, const PricingCatalog& pricing, UsageRecorder& recorder, QObject* parent)
    : QObject(parent)
    , m_run(std::move(run))
    , m_pricing(pricing)
    , m_recorder(recorder)
    , m_client(createChatProvider(m_run.provider, m_run.apiKey, m_run.baseUrl))
{
}

AiAgent::~AiAgent() = default;

void AiAgent::sendStream(const QString& text, const std::optional<QString>& systemPrompt)
{
    Q_ASSERT(!m_started);
    m_started = true;
    ChatStream* stream = m_client->streamChat({m_run.modelId, systemPrompt, text});
    stream->setParent(this);
    connect(stream, &ChatStream::delta, this, &AiAgent::piece);
    connect(stream, &ChatStream::finished, this, [this, stream] { record(stream->usage()); });
    // The refusal flag is stored before branching because end reads it later, possibly after an
    // asynchronous record.
    connect(stream, &ChatStream::failed, this, [this, stream](const QString& message) {
        // An answer the provider stopped itself (cut, refused, filtered) is billed: its
        // usage is recorded before the run fails.
        m_accessRefused = stream->wasAccessRefused();
        if (stream->wasStoppedByProvider())
            record(stream->usage(), message);
        else
            end(message);
    });
}

void AiAgent::record(const std::optional<ChatUsage>& usage, const std::optional<QString>& error)
{
    // Missing usage counts as zero tokens, so an event is still recorded for the run.
    const ChatUsage counts = usage.value_or(ChatUsage{});
    UsageEvent event;
    event.timestamp = QDateTime::currentDateTimeUtc();
    event.provider = m_run.provider;
    event.modelId = m_run.modelId;
    event.inputTokens = counts.inputTokens;
    event.outputTokens = counts.outputTokens;
    event.costUsd = m_pricing.estimateCost(m_run.provider, m_run.modelId, counts.inputTokens,
                                           counts.outputTokens);
    event.taskLabel = m_run.taskLabel;
    // Passing this as context runs the handlers in the agent's thread. The second onFailed catches
    // exceptions that are not a QException. In both, a provider error already in hand wins over
    // the recording failure.
    m_recorder.record(event)
        .then(this, [this, error] { end(error); })
        .onFailed(this,
                  [this, error](const QException& failure) {
                      end(error.value_or(u"Could not record the usage of this run: "_s +
                                         QString::fromUtf8(failure.what())));
                  })
        .onFailed(this, [this, error] {
            end(error.value_or(u"Could not record the usage of this run"_s));
        });
}

void AiAgent::end(const std::optional<QString>& error)
{
    if (error)
        emit failed(*error, m_accessRefused);
    else
        emit finished();
    // Deferred, because this can run inside a signal of the stream, which is a child and dies with
    // the agent.
    deleteLater();
}
