// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/http_chat_client.h"

#include "halvark_core/ai/chat/provider_error.h"

#include <QNetworkReply>
#include <QPromise>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Carries the HTTP work shared by the provider clients: one streamed POST for a chat, and GETs
// that gather a paged listing. postStream feeds the reply to a decoder as bytes arrive and ends
// the stream on completion, failure or silence. getJson and fetchPage give their results, or a
// ChatError, through futures. Callbacks work on copies of the key and the shared network manager,
// so they can run after the client is gone. Error texts built from a reply's status or network
// error have the key removed. Up to 65536 bytes of an error body are collected while it arrives.
constexpr qsizetype kMaxErrorBody = 64 * 1024;

// Gives 0 when no HTTP response came at all, for example after a refused connection. Callers test
// for 0 first and then look at the network error.
int httpStatus(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// "10 minutes", "2 minutes", "45 seconds", "0.3 seconds".
QString spanText(int ms)
{
    // Only whole minutes are given in minutes: 120000 gives "2 minutes", but 90000 gives "90
    // seconds".
    if (ms % 60000 == 0)
        return QString::number(ms / 60000) + (ms == 60000 ? u" minute"_s : u" minutes"_s);
    const QString seconds = QString::number(ms / 1000.0, 'g', 6);
    return seconds + (ms == 1000 ? u" second"_s : u" seconds"_s);
}

} // namespace

QString networkFailureText(int networkError, const QString& qtText, const QUrl& url)
{
    // QUrl's port() is -1 when the address names none, and the text then shows the host alone.
    const QString server =
        url.port() >= 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
    switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::ConnectionRefusedError:
        // Qt's own words would only repeat ours.
        return u"Connection refused by "_s + server + u": nothing is listening there"_s;
    case QNetworkReply::HostNotFoundError:
        return u"Failed host lookup: no server named "_s + url.host() + u" was found"_s;
    // A transfer timeout, as set in getJson, aborts the request and so can show up as a cancelled
    // operation; both get the same text.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return u"The connection timed out: no data arrived in time"_s;
    case QNetworkReply::SslHandshakeFailedError:
        return u"Secure connection failed (TLS handshake or certificate): "_s + qtText;
    case QNetworkReply::RemoteHostClosedError:
        return u"The connection closed before the answer was complete"_s;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return u"Network error: "_s + qtText;
    default:
        return u"Connection failed: "_s + qtText;
    }
}

int HttpChatClient::stallTimeoutMs()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("QUELLOR_AI_STALL_TIMEOUT_MS", &ok);
    // An unset, non-numeric, zero or negative value falls back to 120000 ms.
    return ok && fromEnvironment > 0 ? fromEnvironment : 2 * 60 * 1000;
}

int HttpChatClient::firstByteTimeoutMs(bool localServer)
{
    bool ok = false;
    const int fromEnvironment =
        qEnvironmentVariableIntValue("QUELLOR_AI_FIRST_BYTE_TIMEOUT_MS", &ok);
    if (ok && fromEnvironment > 0)
        return fromEnvironment;
    // 600000 ms for a local server, 300000 ms for others. A positive value from the environment
    // replaces both.
    return (localServer ? 10 : 5) * 60 * 1000;
}

HttpChatClient::HttpChatClient(QString baseUrl, std::optional<QString> apiKey)
    : m_baseUrl(std::move(baseUrl))
    , m_apiKey(std::move(apiKey))
    // Released from the event loop: the last holder may be a reply's own connection, and
    // the manager must not go while that reply is being destroyed.
    , m_network(new QNetworkAccessManager,
                [](QNetworkAccessManager* manager) { manager->deleteLater(); })
{
    while (m_baseUrl.endsWith(u'/'))
        m_baseUrl.chop(1);
}

QString HttpChatClient::url(const QString& path) const
{
    return m_baseUrl + path;
}

std::optional<QString> HttpChatClient::addressProblem() const
{
    if (m_baseUrl.trimmed().isEmpty())
        return u"The server address is not set: enter it in Settings › AI Models (on the "
               u"command line, --base-url)"_s;
    // An address without a scheme is caught here too: in "localhost:11434" QUrl takes "localhost"
    // for the scheme.
    const QString scheme = QUrl(m_baseUrl).scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return u"The server address \""_s + m_baseUrl +
               u"\" is not a web address: it must start with http:// or https://"_s;
    return std::nullopt;
}

QString HttpChatClient::scrub(const QString& text) const
{
    return m_apiKey ? withoutSecret(text, *m_apiKey) : text;
}

// Starts the request and returns the stream before anything has arrived. A stream passed in is
// used, otherwise one is made. All callbacks have the stream as their context, so deleting it
// disconnects them.
ChatStream* HttpChatClient::postStream(const QString& path, const QJsonObject& body,
                                       std::unique_ptr<StreamDecoder> decoder, ChatStream* stream)
{
    if (!stream)
        stream = new ChatStream;
    if (const std::optional<QString> problem = addressProblem()) {
        // From the event loop, once the caller has connected to the stream.
        QTimer::singleShot(0, stream, [stream, problem] { stream->fail(*problem); });
        return stream;
    }
    QNetworkRequest request{QUrl(url(path))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    addHeaders(request);
    QNetworkReply* reply =
        m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The reply goes with the stream: deleting the stream aborts the request. The
    // manager is kept alive by the reply's connections as long as it runs.
    reply->setParent(stream);
    // Shared because lambdas connected to signals must be copyable, and because readyRead and
    // finished have to feed the same decoder: an event may be split between two reads.
    auto sharedDecoder = std::shared_ptr<StreamDecoder>(std::move(decoder));
    auto errorBody = std::make_shared<QByteArray>();
    const auto network = m_network;

    // Two limits: a generous one for the first byte, a shorter one for silence once the
    // answer has begun.
    const int firstByteMs = firstByteTimeoutMs(m_localServer);
    const int silenceMs = stallTimeoutMs();
    auto* watchdog = new QTimer(stream);
    watchdog->setSingleShot(true);
    auto begun = std::make_shared<bool>(false);
    // fail() comes before abort(), since abort() makes the reply emit finished. That handler then
    // finds the stream ended and returns; in the other order the user would read a general network
    // error instead of the time limit.
    QObject::connect(watchdog, &QTimer::timeout, stream, [=] {
        if (stream->isEnded())
            return;
        stream->fail(*begun ? u"Timed out: the answer stopped, nothing arrived for "_s +
                                  spanText(silenceMs)
                            : u"Timed out: the provider did not start answering within "_s +
                                  spanText(firstByteMs));
        reply->abort();
    });
    watchdog->start(firstByteMs);

    QObject::connect(reply, &QNetworkReply::readyRead, stream, [=] {
        *begun = true;
        // Restarting the timer on each read makes this a limit on silence, not on the length of
        // the whole answer.
        watchdog->start(silenceMs);
        const int status = httpStatus(reply);
        if (status >= 200 && status < 300) {
            sharedDecoder->feed(reply->readAll(), *stream);
            stream->flush(); // all text of this read as one piece
            // The finished handler that abort() sets off returns early because the stream has
            // ended.
            if (stream->isEnded())
                reply->abort(); // finished or failed: nothing more to read
        } else if (errorBody->size() < kMaxErrorBody) {
            // Outside the 2xx range the bytes are an error body and do not go to the decoder. Once
            // the limit is reached, further data is read and thrown away so that it does not pile
            // up in the reply.
            errorBody->append(reply->read(kMaxErrorBody - errorBody->size()));
        } else {
            reply->readAll();
        }
    });
    // No `this` below: the stream may outlive the client.
    const std::optional<QString> key = m_apiKey;
    const auto scrubbed = [key](const QString& text) {
        return key ? withoutSecret(text, *key) : text;
    };
    QObject::connect(reply, &QNetworkReply::finished, stream, [=] {
        Q_UNUSED(network);
        watchdog->stop();
        if (stream->isEnded())
            return;
        const int status = httpStatus(reply);
        // Checked before reply->error(), which Qt also sets for HTTP errors: the other way round,
        // the provider's own explanation would be lost.
        if (status != 0 && (status < 200 || status >= 300)) {
            errorBody->append(reply->read(kMaxErrorBody));
            const QString text = scrubbed(httpErrorText(status, *errorBody));
            // Refused credentials are marked on the stream, so the user can be sent to the
            // settings.
            if (refusesAccess(status))
                stream->refuseAccess(text);
            else
                stream->fail(text);
            return;
        }
        // Text received before the connection broke is not lost, because fail() flushes it first.
        if (reply->error() != QNetworkReply::NoError) {
            stream->fail(
                scrubbed(networkFailureText(reply->error(), reply->errorString(), reply->url())));
            return;
        }
        // Bytes may remain that no readyRead announced. end() follows only if they did not already
        // end the stream, and lets the decoder judge an answer without an end marker.
        sharedDecoder->feed(reply->readAll(), *stream);
        if (!stream->isEnded())
            sharedDecoder->end(*stream);
        stream->flush();
    });
    return stream;
}

// Each way out finishes the promise, with a document or with a ChatError; left unfinished, the
// future would keep its continuations waiting.
QFuture<QJsonDocument> HttpChatClient::getJson(const QString& pathAndQuery)
{
    auto promise = std::make_shared<QPromise<QJsonDocument>>();
    promise->start();
    if (const std::optional<QString> problem = addressProblem()) {
        promise->setException(ChatError(*problem));
        promise->finish();
        return promise->future();
    }
    QNetworkRequest request{QUrl(url(pathAndQuery))};
    // Qt aborts the request when no data moves for this long.
    request.setTransferTimeout(stallTimeoutMs());
    addHeaders(request);
    QNetworkReply* reply = m_network->get(request);
    const auto network = m_network;
    const std::optional<QString> key = m_apiKey;
    const auto scrub = [key](const QString& text) {
        return key ? withoutSecret(text, *key) : text;
    };
    // The reply is its own context, so the callback needs neither the client nor a stream.
    QObject::connect(reply, &QNetworkReply::finished, reply, [=] {
        Q_UNUSED(network);
        // Deferred, as the reply is still emitting its signal here.
        reply->deleteLater();
        const int status = httpStatus(reply);
        const QByteArray body = reply->readAll();
        if (status != 0 && (status < 200 || status >= 300)) {
            promise->setException(ChatError(scrub(httpErrorText(status, body))));
        } else if (reply->error() != QNetworkReply::NoError) {
            promise->setException(ChatError(
                scrub(networkFailureText(reply->error(), reply->errorString(), reply->url()))));
        } else {
            QJsonParseError parseError{};
            const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
            if (parseError.error != QJsonParseError::NoError)
                promise->setException(
                    ChatError(u"The model listing is not valid JSON: "_s + providerMessage(body)));
            else
                promise->addResult(document);
        }
        // Shared by all branches above; setting an exception or a result alone does not finish the
        // promise.
        promise->finish();
    });
    return promise->future();
}

// The future gives all pages at once, in the order they were fetched. `next` reads a page and
// returns the path of the following one, or nothing after the last.
QFuture<QList<QJsonDocument>> HttpChatClient::getPages(const QString& firstPath, NextPage next)
{
    auto promise = std::make_shared<QPromise<QList<QJsonDocument>>>();
    promise->start();
    fetchPage(firstPath, std::move(next), promise, {});
    return promise->future();
}

// Fetches one page, then calls itself from the continuation for the next. The promise is shared
// along the chain, and the last link finishes it.
void HttpChatClient::fetchPage(const QString& path, NextPage next,
                               std::shared_ptr<QPromise<QList<QJsonDocument>>> promise,
                               QList<QJsonDocument> pages)
{
    // Bounds a server that keeps naming a next page. At 1000 models a page this leaves room for
    // 50000, and beyond it the pages so far count as the result.
    constexpr int kMaxPages = 50;
    const std::weak_ptr<int> alive = m_alive;
    getJson(path)
        .then([this, alive, next, promise, pages](const QJsonDocument& document) mutable {
            pages.append(document);
            const std::optional<QString> following = next(document);
            // The client is needed only to fetch more. If it is gone, the pages already here are
            // delivered without an error.
            if (following && pages.size() < kMaxPages && !alive.expired()) {
                fetchPage(*following, next, promise, pages);
                return;
            }
            promise->addResult(pages);
            promise->finish();
        })
        .onFailed([promise](const ChatError& error) {
            // One failed page fails the whole listing; the pages before it are not handed out.
            promise->setException(error);
            promise->finish();
        });
}
