// SPDX-License-Identifier: MIT
#include "host/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kConnectTimeoutMs = 500;
const QByteArray kShowRequest = "show\n";
const QByteArray kHelloRequest = "hello\n";
const QByteArray kTriggerRequest = "trigger\n";
// Followed by the transform id and a line feed.
const QByteArray kTriggerTransformPrefix = "trigger-transform ";
constexpr qint64 kLongestRequest = 512;

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    // The runtime directory is private to the user (0700), so nobody else can answer.
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QDir::tempPath();
    return directory + u"/quellor-text-"_s + QString::number(::getuid()) + u".socket"_s;
}

bool SingleInstance::handOver(bool show)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(show ? kShowRequest : kHelloRequest);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::sendTrigger(const QString& transformId)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(transformId.isEmpty() ? kTriggerRequest
                                       : kTriggerTransformPrefix + transformId.toUtf8() + '\n');
    const bool written = socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return written;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a copy that crashed answers nobody: take its place.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (!client->canReadLine() && client->bytesAvailable() < kLongestRequest)
                    return;
                const QByteArray request = client->readLine(kLongestRequest);
                if (request == kShowRequest) {
                    emit showRequested();
                } else if (request == kTriggerRequest) {
                    emit triggerRequested(QString());
                } else if (request.startsWith(kTriggerTransformPrefix) && request.endsWith('\n')) {
                    const QString id =
                        QString::fromUtf8(request.mid(kTriggerTransformPrefix.size()).chopped(1));
                    // A transform id is a dotted word; anything else is not ours to act on.
                    static const QRegularExpression kId(u"^[A-Za-z0-9_.:-]{1,200}$"_s);
                    if (kId.match(id).hasMatch())
                        emit triggerRequested(id);
                }
            });
        }
    });
    return true;
}
