// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/instant_result.h"
#include "app/core/transforms/transform_error.h"

#include <QObject>
#include <QString>

#include <optional>

// The results of one transform run. Every value is the whole result so far; the last
// one is the final result. The stream ends once, with finished() or failed(). Values are
// always delivered from the event loop, after the caller has connected.
//
// The caller owns the stream. cancel() stops delivery at once; the producer may go on
// (an AI provider's answer is still read to its end) but nothing more is emitted.
class TransformResultStream : public QObject {
    Q_OBJECT

public:
    explicit TransformResultStream(QObject* parent = nullptr);

    void cancel();
    bool isCancelled() const { return m_cancelled; }
    bool isEnded() const { return m_ended; }

    // The last value delivered, if any.
    const std::optional<QString>& lastValue() const { return m_lastValue; }
    // Why the last value is an instant transform's report of bad input ("[Error: …]")
    // rather than a result; views show it like any value, the command line does not.
    const std::optional<QString>& resultFailure() const { return m_resultFailure; }
    const std::optional<TransformError>& error() const { return m_error; }

    // Producer side. Ignored after the stream ended or was cancelled.
    void pushValue(const QString& text);
    void pushResult(const InstantResult& result);
    void finish();
    void fail(const TransformError& error);

signals:
    void valueReady(const QString& text);
    void finished();
    void failed(const TransformError& error);
    // Tells the producer that nobody listens any more.
    void cancelled();

private:
    std::optional<QString> m_lastValue;
    std::optional<QString> m_resultFailure;
    std::optional<TransformError> m_error;
    bool m_cancelled = false;
    bool m_ended = false;
};
