// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/chat/chat_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPromise>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// Turns the body of a streamed answer into text pieces and usage, whatever way the bytes
// were split; decides at a clean end of the connection whether the answer was complete.
class StreamDecoder {
public:
    virtual ~StreamDecoder() = default;
    virtual void feed(QByteArrayView bytes, ChatStream& stream) = 0;
    virtual void end(ChatStream& stream) = 0;
};

// The transport shared by the protocol clients: JSON requests over QNetworkAccessManager,
// streamed bodies fed to a decoder as they arrive, HTTP and network failures turned into
// texts that carry the status or the kind of failure and never the key.
class HttpChatClient : public ChatClient {
public:
    // Once an answer has begun, a stream with no byte for this long is given up
    // (QUELLOR_AI_STALL_TIMEOUT_MS; 2 minutes).
    static int stallTimeoutMs();
    // How long a streamed answer may take to send its first byte: a local model on a
    // modest machine or a model that thinks first can take minutes
    // (QUELLOR_AI_FIRST_BYTE_TIMEOUT_MS; 10 minutes for local servers, 5 for cloud ones).
    static int firstByteTimeoutMs(bool localServer);
    void setLocalServer(bool local) { m_localServer = local; }
    bool isLocalServer() const { return m_localServer; }

protected:
    HttpChatClient(QString baseUrl, std::optional<QString> apiKey);

    // The provider's authentication and version headers.
    virtual void addHeaders(QNetworkRequest& request) const = 0;

    // Into `stream` when given (a stream handed out before the request could start).
    ChatStream* postStream(const QString& path, const QJsonObject& body,
                           std::unique_ptr<StreamDecoder> decoder, ChatStream* stream = nullptr);
    QFuture<QJsonDocument> getJson(const QString& pathAndQuery);
    // A listing spread over pages: `next` gives the path of the page after a document,
    // none after the last. Stops after a bounded number of pages.
    using NextPage = std::function<std::optional<QString>(const QJsonDocument&)>;
    QFuture<QList<QJsonDocument>> getPages(const QString& firstPath, NextPage next);

    QString url(const QString& path) const;
    // Why no request can go out: no server address, or one that is no http(s) address.
    std::optional<QString> addressProblem() const;
    QString scrub(const QString& text) const;

    QString m_baseUrl;
    std::optional<QString> m_apiKey;
    bool m_localServer = false;
    std::shared_ptr<QNetworkAccessManager> m_network;
    // Lets work that completes after the client is gone see that it is.
    std::shared_ptr<int> m_alive = std::make_shared<int>();

private:
    void fetchPage(const QString& path, NextPage next,
                   std::shared_ptr<QPromise<QList<QJsonDocument>>> promise,
                   QList<QJsonDocument> pages);
};

// Why a request ended without an HTTP answer, worded so the kind shows in the text:
// refused, unreachable, timed out, host lookup, certificate/TLS.
QString networkFailureText(int networkError, const QString& qtText, const QUrl& url);
