// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/loopback_http_server.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// One provider's API on the loopback server, speaking its documented wire format: the
// streamed chat answer (split into pieces as the test asks, then complete, cut off or
// stalled), the provider's own error bodies for a wrong key, and the model listing.
class FakeProvider {
public:
    enum class Protocol { openAi, anthropic, gemini, ollama };

    struct Usage {
        qint64 input = 0;
        qint64 output = 0;
        qint64 reasoning = 0; // xAI reasoning / Gemini thoughts, counted apart
    };

    enum class Ending {
        complete,    // the protocol's own end, then the connection closes
        dropped,     // the connection is reset after the pieces
        stalled,     // the connection stays open and silent
        closedEarly, // the connection closes cleanly before the protocol's end
    };

    struct Answer {
        QStringList deltas = {};
        std::optional<Usage> usage = Usage{};
        int pieceBytes = 0; // 0: the whole body at once; otherwise pieces of this size
        int pauseMs = 0;
        Ending ending = Ending::complete;
        std::optional<QByteArray> rawBody = {}; // sent instead of the generated body
        int status = 200;
        QByteArray contentType = {}; // the protocol's own when empty
        int firstByteDelayMs = 0;    // the provider thinks before its first byte
        // Why the provider says it stopped, in its own words ("length", "refusal",
        // "RECITATION"); its normal end when empty.
        QString stopReason = {};
    };

    FakeProvider(LoopbackHttpServer& server, Protocol protocol, QString expectedKey = {});

    // Where a client of this protocol points: the server plus the API's path prefix.
    QString baseUrl() const;
    void answer(const Answer& answer);
    void listing(const QByteArray& json, int status = 200);

    // The last chat request's JSON body and one of its headers.
    QJsonObject lastChatBody() const;
    QByteArray lastChatHeader(const QByteArray& lowerCaseName) const;
    int chatRequestCount() const;

    // The body the protocol would send for this answer.
    static QByteArray wireBody(Protocol protocol, const QStringList& deltas,
                               const std::optional<Usage>& usage, bool withEnd = true,
                               const QString& stopReason = {});
    // The protocol's body for a rejected key; it echoes the key as some providers do.
    static LoopbackHttpServer::Response keyRejected(Protocol protocol, const QString& key);

private:
    bool keyAccepted(const LoopbackHttpServer::Request& request) const;
    QByteArray chatPath() const;
    QByteArray listingPath() const;

    LoopbackHttpServer& m_server;
    Protocol m_protocol;
    QString m_expectedKey;
};

// The bytes in pieces of `size` (the last may be shorter).
QList<QByteArray> splitEvery(const QByteArray& bytes, int size);
