// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/transform_result_stream.h"

// Holds the delivery state of one transform run and tells listeners about each change. A producer
// calls pushValue() or pushResult() any number of times and then finish() or fail(), while the
// consumer may call cancel(). Each of these methods first checks the shared cancelled and ended
// flags, so the first terminal call wins and later calls do nothing.
TransformResultStream::TransformResultStream(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<TransformError>();
}

void TransformResultStream::cancel()
{
    if (m_cancelled || m_ended)
        return;
    // The flag is set before the signal, so a slot that calls back into the stream already finds
    // it closed.
    m_cancelled = true;
    emit cancelled();
}

void TransformResultStream::pushValue(const QString& text)
{
    if (m_cancelled || m_ended)
        return;
    m_lastValue = text;
    emit valueReady(text);
}

void TransformResultStream::pushResult(const InstantResult& result)
{
    if (m_cancelled || m_ended)
        return;
    // Stored before pushValue() emits, so a slot on valueReady can already read resultFailure()
    // for this value. A result without a failure clears an earlier one.
    m_resultFailure = result.failure;
    pushValue(result.text);
}

void TransformResultStream::finish()
{
    if (m_cancelled || m_ended)
        return;
    m_ended = true;
    emit finished();
}

void TransformResultStream::fail(const TransformError& error)
{
    if (m_cancelled || m_ended)
        return;
    m_ended = true;
    // The error is in place before failed() goes out, so error() and the signal's argument agree
    // inside a slot.
    m_error = error;
    emit failed(error);
}
