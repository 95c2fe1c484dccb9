// SPDX-License-Identifier: MIT
#include "host/single_instance.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kConnectTimeoutMs = 500;
constexpr int kRetryMs = 50;
constexpr qint64 kMaxRequest = 256;
const QByteArray kShowRequest = "show\n";
const QByteArray kHelloRequest = "hello\n";
const QByteArray kSettingsRequest = "settings ";
const QByteArray kTriggerRequest = "trigger\n";
const QByteArray kTriggerTransformRequest = "trigger-transform ";

// The socket lives in a folder only the user can enter; checking the peer's user as well
// keeps a socket that ended up elsewhere (no runtime directory) from taking requests from
// other users.
bool fromSameUser(const QLocalSocket& client)
{
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    const auto fd = int(client.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::getuid();
}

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

bool SingleInstance::handOver(const Request& request)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    QByteArray line = request.show ? kShowRequest : kHelloRequest;
    if (request.settingsPage)
        line = kSettingsRequest + request.settingsPage->toUtf8().left(kMaxRequest - 16) + '\n';
    if (request.trigger) {
        line = request.transformId ? kTriggerTransformRequest +
                                         request.transformId->toUtf8().left(kMaxRequest - 20) + '\n'
                                   : kTriggerRequest;
    }
    socket.write(line);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

SingleInstance::Outcome SingleInstance::start(const Request& request, int waitMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (handOver(request))
            return Outcome::handedOver;
        if (claim() != Claim::heldByAnother)
            return listen() ? Outcome::serving : Outcome::alone;
        if (clock.elapsed() >= waitMs)
            return Outcome::unanswered;
        // The copy that won is still on its way to listening.
        QThread::msleep(kRetryMs);
    }
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_lock && m_lock->isLocked())
        return Claim::taken;
    m_lock = std::make_unique<QLockFile>(m_socketPath + u".lock"_s);
    // Only a dead owner makes the claim stale: a copy may run for weeks.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Claim::taken;
    if (m_lock->error() == QLockFile::LockFailedError)
        return Claim::heldByAnother;
    m_lock.reset();
    return Claim::unavailable;
}

bool SingleInstance::listen()
{
    switch (claim()) {
    case Claim::heldByAnother:
        return false;
    case Claim::unavailable:
        qWarning().noquote() << "[Quellor Text] Could not create the lock beside the socket; "
                                "two copies started at once might both run.";
        break;
    case Claim::taken:
        break;
    }
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
    }
    // The claim is ours: a socket still there was left by a copy that ended without removing
    // it, and answers nobody.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            if (!fromSameUser(*client)) {
                qWarning().noquote() << "[Quellor Text] Ignored a request from another user.";
                client->abort();
                continue;
            }
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                // One short line per connection; anything longer is not ours.
                if (!client->canReadLine()) {
                    if (client->bytesAvailable() > kMaxRequest)
                        client->abort();
                    return;
                }
                const QByteArray request = client->readLine(kMaxRequest + 1);
                if (request == kShowRequest)
                    emit showRequested();
                else if (request.startsWith(kSettingsRequest) && request.endsWith('\n'))
                    emit settingsRequested(
                        QString::fromUtf8(request.sliced(kSettingsRequest.size()).chopped(1)));
                else if (request == kTriggerRequest)
                    emit triggerRequested(QString());
                else if (request.startsWith(kTriggerTransformRequest) && request.endsWith('\n'))
                    emit triggerRequested(QString::fromUtf8(
                        request.sliced(kTriggerTransformRequest.size()).chopped(1)));
            });
        }
    });
    return true;
}
