#pragma once

#include "halvark_core/ai/chat/chat_types.h"

#include <QObject>
#include <QString>

// The answer of one chat request as it arrives: text pieces (deltas), then finished()
// or failed() exactly once. The usage report, when the provider sends one, comes before
// finished(). The caller owns the stream; deleting it aborts the request.
class ChatStream : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool isEnded() const { return m_ended; }
    const std::optional<ChatUsage>& usage() const { return m_usage; }

    // Producer side.
    void emitDelta(const QString& text);
    void reportUsage(const ChatUsage& usage);
    void finish();
    void fail(const QString& message);

signals:
    void delta(const QString& text);
    void finished();
    void failed(const QString& message);

private:
    std::optional<ChatUsage> m_usage;
    bool m_ended = false;
};
