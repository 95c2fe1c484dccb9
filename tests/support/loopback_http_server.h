// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 and a free port, for tests that need a real peer:
// provider APIs, the pricing feed. Each response is a list of body pieces sent with
// pauses between them, so streams can be split at awkward places, slowed down, stalled
// or cut off.
class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray path;                       // with the query
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    struct Response {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QList<QByteArray> pieces;      // the body, sent piece by piece
        int pauseMs = 0;               // between pieces
        int firstByteDelayMs = 0;      // after the head, before the first piece
        bool chunked = false;          // Transfer-Encoding: chunked instead of Content-Length
        bool dropAfterPieces = false;  // close the connection without finishing the body
        bool stallAfterPieces = false; // keep the connection open and send nothing more
    };

    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(QObject* parent = nullptr);

    // Routes by exact method and path (the query string stripped); unknown routes get 404.
    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    QString baseUrl() const; // "http://127.0.0.1:PORT"
    const QList<Request>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QByteArray, Handler> m_routes;
    QList<Request> m_requests;
};
