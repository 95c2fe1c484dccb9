// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/transform_executor.h"

#include "app/services/transform_engine/ai_transform_runner.h"
#include "app/services/transform_engine/transform_result_stream.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

// Starts a transform and returns its stream at once, with the outcome delivered through that
// stream. An AI transform is handed to the runner, or fails from the event loop when there is
// none. An instant one is computed on the thread pool, and a watcher passes its value to the
// stream and finishes it. The runner and the pool are borrowed and must outlive their use here.
TransformExecutor::TransformExecutor(AiTransformRunner* aiRunner, QThreadPool* pool)
    : m_aiRunner(aiRunner)
    , m_pool(pool ? pool : QThreadPool::globalInstance())
{
}

ModelPlan TransformExecutor::planFor(const TransformDefinition& definition) const
{
    if (m_aiRunner)
        return m_aiRunner->planFor(definition);
    return {std::nullopt, definition.tier};
}

TransformResultStream* TransformExecutor::execute(const TransformDefinition& definition,
                                                  const QString& text,
                                                  const std::optional<QString>& argument) const
{
    auto* stream = new TransformResultStream;
    if (definition.isAi) {
        if (m_aiRunner) {
            m_aiRunner->run(definition, text, argument, stream);
        } else {
            // Deliver from the event loop, like every other outcome.
            QTimer::singleShot(0, stream, [stream] {
                stream->fail(TransformError::unavailable(
                    u"AI transforms are not available in this version of Quellor Text yet."_s));
            });
        }
        return stream;
    }

    // The watcher is the stream's child: a stream deleted before the result arrives
    // takes the pending delivery with it.
    auto* watcher = new QFutureWatcher<InstantResult>(stream);
    // Connected before setFuture() so that a quick result cannot be missed. With the stream as
    // context, the handler runs in the stream's thread.
    QObject::connect(watcher, &QFutureWatcher<InstantResult>::finished, stream, [stream, watcher] {
        stream->pushResult(watcher->result());
        stream->finish();
        watcher->deleteLater();
    });
    // The lambda holds its own copies, since the caller's references may be gone by the time a
    // worker runs it.
    watcher->setFuture(
        QtConcurrent::run(m_pool, [definition, text] { return definition.applyInstant(text); }));
    return stream;
}
