// SPDX-License-Identifier: MIT
#include "tests/support/loopback_http_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// Reads HTTP requests from accepted sockets, finds a handler by method and path, and writes the
// response head at once while a separate sender object writes the body. Each connection has a
// buffer that collects reads until a whole request is there; the request is recorded and then
// answered. The sender steps through the pieces on timers, so a body moves on only while the event
// loop turns. Its last step decides whether the connection closes, is reset or stays open.
class PieceSender : public QObject {
public:
    PieceSender(QTcpSocket* socket, LoopbackHttpServer::Response response)
        : QObject(socket)
        , m_socket(socket)
        , m_response(std::move(response))
    {
    }

    void sendNext()
    {
        // Reached one pause after the last piece, or on the first call when there are no pieces.
        if (m_index == m_response.pieces.size()) {
            if (m_response.stallAfterPieces)
                return;
            // The zero-length chunk marks a chunked body as complete. A dropped response leaves it
            // out, so the client sees a body cut short.
            if (m_response.chunked && !m_response.dropAfterPieces)
                m_socket->write("0\r\n\r\n");
            // abort() discards whatever is still queued, so the pieces are pushed out first.
            m_socket->flush();
            if (m_response.dropAfterPieces)
                m_socket->abort();
            else
                m_socket->disconnectFromHost();
            return;
        }
        const QByteArray& piece = m_response.pieces[m_index++];
        if (m_response.chunked)
            m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            m_socket->write(piece);
        m_socket->flush();
        // With the sender as context, a pending step is cancelled when the socket deletes it.
        QTimer::singleShot(m_response.pauseMs, this, &PieceSender::sendNext);
    }

private:
    QTcpSocket* m_socket;
    LoopbackHttpServer::Response m_response;
    qsizetype m_index = 0;
};

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free port, which baseUrl() reads back.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("loopback server cannot listen");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

void LoopbackHttpServer::route(const QByteArray& method, const QByteArray& path, Handler handler)
{
    // Registering the same method and path again replaces the earlier handler.
    m_routes.insert(method + ' ' + path, std::move(handler));
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void LoopbackHttpServer::serve(QTcpSocket* socket)
{
    // Shared with the lambda so that it survives between reads.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.front().trimmed().split(' ');
        if (first.size() < 2)
            return;
        request.method = first[0];
        request.path = first[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line's "\r\n\r\n": with headerEnd 50 and length 10, 64 bytes are
        // needed.
        if (buffer->size() < headerEnd + 4 + length)
            return; // the body is still coming
        request.body = buffer->mid(headerEnd + 4, length);
        buffer->remove(0, headerEnd + 4 + length);
        // Recorded before routing, so requests that end in a 404 are listed too.
        m_requests.append(request);

        const QByteArray route = request.method + ' ' + request.path.split('?').front();
        Response response;
        if (const auto handler = m_routes.constFind(route); handler != m_routes.constEnd())
            response = (*handler)(request);
        else
            response = {404, {{"content-type", "application/json"}}, {R"({"error":"no route"})"}};

        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
        QByteArray body;
        for (const QByteArray& piece : response.pieces)
            body += piece;
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        if (response.chunked)
            head += "transfer-encoding: chunked\r\n";
        else
            head += "content-length: " + QByteArray::number(body.size()) + "\r\n";
        head += "connection: close\r\n\r\n";
        socket->write(head);

        // The pieces go out one by one with the configured pause; the sender is the
        // socket's child and goes with it.
        QTimer::singleShot(response.firstByteDelayMs, new PieceSender(socket, response),
                           &PieceSender::sendNext);
    });
}
