// SPDX-License-Identifier: MIT
#include "app/providers/ai_transform_path.h"

#include "app/core/exception_text.h"
#include "app/core/text/text_lines.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/state_container.h"
#include "app/services/transform_engine/reference_file.h"
#include "app/services/transform_engine/transform_result_stream.h"
#include "halvark_core/ai/agent/ai_agent.h"
#include "halvark_core/api_keys/api_key_store.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Up to this size every piece is delivered as its own value; beyond it, values are
// delivered at most once a frame, so that copying the growing text for each value
// cannot turn quadratic in the answer's length.
constexpr qsizetype kEveryPieceUpTo = 16 * 1024;
constexpr int kFrameMs = 16;

// The accumulated answer of one run, delivered to the run's stream.
class GrowingAnswer : public QObject {
public:
    explicit GrowingAnswer(TransformResultStream* stream)
        : QObject(stream)
        , m_stream(stream)
    {
        m_frame.setSingleShot(true);
        m_frame.setInterval(kFrameMs);
        connect(&m_frame, &QTimer::timeout, this, &GrowingAnswer::deliver);
    }

    void append(const QString& piece)
    {
        m_text += piece;
        m_pending = true;
        if (m_text.size() <= kEveryPieceUpTo)
            deliver();
        else if (!m_frame.isActive())
            m_frame.start();
    }

    void finish()
    {
        deliver();
        if (text::trimmed(m_text) == AiTransformPath::kUnsupportedSentinel)
            m_stream->fail(TransformError::transformUnsupported());
        else
            m_stream->finish();
    }

    // The text so far stays the stream's last value, shown beside the error. A refused key
    // is mended on the AI settings page, which the views offer to open.
    void fail(const QString& message, bool accessRefused)
    {
        deliver();
        const TransformError error = TransformError::failure(message);
        m_stream->fail(accessRefused ? error.mendedIn(PreferencesCategory::ai) : error);
    }

private:
    void deliver()
    {
        m_frame.stop();
        if (m_pending)
            m_stream->pushValue(m_text);
        m_pending = false;
    }

    TransformResultStream* m_stream;
    QString m_text;
    QTimer m_frame;
    bool m_pending = false;
};

bool isBlank(const std::optional<QString>& text)
{
    return !text || text::trimmed(*text).isEmpty();
}

} // namespace

AiTransformPath::AiTransformPath(StateContainer& state)
    : m_state(state)
{
}

ModelPlan AiTransformPath::planFor(const TransformDefinition& definition) const
{
    ModelTier tier = definition.tier;
    if (definition.isAi) {
        if (const auto override = m_state.appSettingsProvider().value().modelTierOverride)
            tier = *override;
    }
    return {m_state.modelConfigProvider().value().modelFor(tier), tier};
}

void AiTransformPath::run(const TransformDefinition& definition, const QString& text,
                          const std::optional<QString>& argument, TransformResultStream* stream)
{
    // Everything the run depends on is read now; later changes do not touch it.
    const ModelConfig config = m_state.modelConfigProvider().value();
    const AiProvider provider = config.activeProvider;
    const AiProviderInfo& info = ai_provider::info(provider);
    const ModelPlan plan = planFor(definition);
    QFuture<std::optional<QString>> key = info.acceptsApiKey
                                              ? m_state.apiKeyStoreProvider().getKey(provider)
                                              : QtFuture::makeReadyFuture(std::optional<QString>());
    // A server that needs no key still runs when the keyring cannot be read.
    if (!info.requiresApiKey)
        key = key.onFailed([](const KeyStoreError&) { return std::optional<QString>(); });
    StateContainer* state = &m_state;

    // The work starts from the event loop, after the caller has connected to the stream;
    // a stream deleted on the way stops it.
    QTimer::singleShot(0, stream, [=]() mutable {
        key.then(stream,
                 [=](const std::optional<QString>& apiKey) {
                     if (info.requiresApiKey && isBlank(apiKey)) {
                         stream->fail(TransformError::missingApiKey());
                         return;
                     }
                     if (isBlank(plan.modelId)) {
                         stream->fail(TransformError::invalidState(
                                          u"No "_s + model_tier::label(plan.tier) +
                                          u" model configured for "_s + info.displayName + u"."_s)
                                          .mendedIn(PreferencesCategory::ai));
                         return;
                     }
                     definition.resolveSystemPrompt(argument)
                         .then(stream,
                               [=](const std::optional<QString>& systemPrompt) {
                                   auto* agent =
                                       new AiAgent({apiKey, config.effectiveBaseUrl(),
                                                    *plan.modelId, provider, definition.id},
                                                   state->pricingCatalogProvider(),
                                                   state->usageRecorderProvider(), state);
                                   auto* answer = new GrowingAnswer(stream);
                                   QObject::connect(agent, &AiAgent::piece, answer,
                                                    &GrowingAnswer::append);
                                   QObject::connect(agent, &AiAgent::finished, answer,
                                                    &GrowingAnswer::finish);
                                   QObject::connect(agent, &AiAgent::failed, answer,
                                                    &GrowingAnswer::fail);
                                   // Nobody listens any more: the agent reads on and records usage.
                                   QObject::connect(stream, &TransformResultStream::cancelled,
                                                    agent, [agent, answer, stream] {
                                                        agent->disconnect(answer);
                                                        agent->disconnect(stream);
                                                    });
                                   agent->sendStream(text, systemPrompt);
                               })
                         .onFailed(stream,
                                   [stream](const ReferenceFileException& error) {
                                       // The custom transform's file: mended in its editor.
                                       stream->fail(TransformError::failure(error.message())
                                                        .mendedIn(PreferencesCategory::transforms));
                                   })
                         .onFailed(stream, [stream] {
                             stream->fail(
                                 TransformError::failure(exceptionText(std::current_exception())));
                         });
                 })
            .onFailed(stream, [stream] {
                stream->fail(TransformError::failure(exceptionText(std::current_exception())));
            });
    });
}
