// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/chat/chat_types.h"

#include <QObject>
#include <QString>

// The answer of one chat request as it arrives: text pieces (deltas), then finished()
// or failed() exactly once. Text that arrives together (in one network read) is
// delivered as one piece. The usage report, when the provider sends one, comes before
// finished() or failed(). The caller owns the stream; deleting it aborts the request.
class ChatStream : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool isEnded() const { return m_ended; }
    // Failed, but only after the provider produced (and bills) an answer that it stopped
    // itself: cut at the output limit, refused, filtered.
    bool wasStoppedByProvider() const { return m_stoppedByProvider; }
    const std::optional<ChatUsage>& usage() const { return m_usage; }

    // Producer side. Text collects in the pending piece until flush().
    void appendDelta(QStringView text);
    QString& pendingDelta() { return m_pending; }
    void flush();
    void reportUsage(const ChatUsage& usage);
    // Both deliver pending text first.
    void finish();
    void fail(const QString& message);
    // The provider ended the answer before it was whole; `message` says why.
    void stopIncomplete(const QString& message);
    // The provider refused the credentials (401, 403): the user mends it in the settings.
    void refuseAccess(const QString& message);
    bool wasAccessRefused() const { return m_accessRefused; }

signals:
    void delta(const QString& text);
    void finished();
    void failed(const QString& message);

private:
    QString m_pending;
    std::optional<ChatUsage> m_usage;
    bool m_ended = false;
    bool m_stoppedByProvider = false;
    bool m_accessRefused = false;
};
