// SPDX-License-Identifier: MIT
#include "halvark_updates/update_service.h"

#include "halvark_updates/semantic_version.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

void logFailure(const QString& reason)
{
    // noquote() keeps qInfo() from putting quotes around the QString and escaping it.
    qInfo().noquote() << u"[Quellor Text] Update check failed: "_s + reason;
}

UpdateStatus failed(QStringView message)
{
    return UpdateCheckFailed{message.toString()};
}

} // namespace

// Uses the default limits.
UpdateService::UpdateService(UpdateConfig config, QObject* parent)
    : UpdateService(std::move(config), Limits{}, parent)
{
}

UpdateService::UpdateService(UpdateConfig config, Limits limits, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_limits(limits)
{
}

UpdateService::~UpdateService()
{
    // Checks still running end here, while this object is still whole for the callers
    // that continue on it: the replies go, and with them the promises they held.
    delete m_network;
}

QNetworkAccessManager& UpdateService::network()
{
    // Created at the first request, so a service that never gets that far has no network manager.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return *m_network;
}

QFuture<UpdateStatus> UpdateService::checkForUpdate()
{
    // Shared because QPromise can only be moved, while the handlers below each need a copy. If
    // they are destroyed with the reply before an answer, the last copy goes and the future ends
    // cancelled, without a result.
    auto promise = std::make_shared<QPromise<UpdateStatus>>();
    promise->start();
    QFuture<UpdateStatus> future = promise->future();

    const QUrl url = m_config.latestJsonUrl();
    // An address without a scheme, or with one such as file, ends here: the caller gets a future
    // that is already finished with a failure and no request is sent.
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http")) {
        logFailure(u"the releases address is not an http(s) address"_s);
        promise->addResult(failed(update_messages::connectionFailed));
        promise->finish();
        return future;
    }
    QNetworkRequest request(url);
    // Asks caches on the way to check with the site first, so that an old manifest does not hide a
    // new release.
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Accept", "application/json, text/plain");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString(u"Quellor Text/"_s + m_config.currentVersion));
    // Silence ends the request; the timer below bounds it as a whole.
    request.setTransferTimeout(m_limits.timeoutMs);
    QNetworkReply* reply = network().get(request);

    struct Progress {
        QByteArray body;
        bool done = false;
    };
    auto progress = std::make_shared<Progress>();
    const qint64 maxBytes = m_limits.maxBodyBytes;
    // The one way to answer, whichever of the deadline, the size limit or the end of the reply
    // comes first. Later calls do nothing, which matters because a QPromise is finished once.
    auto finish = [promise, progress, reply](UpdateStatus status) {
        if (progress->done)
            return;
        progress->done = true;
        promise->addResult(std::move(status));
        promise->finish();
        // Aborting emits finished() at once; done keeps that from answering twice.
        reply->abort();
    };
    auto tooLarge = [finish] {
        logFailure(u"the answer is larger than a release manifest can be"_s);
        finish(failed(update_messages::malformed));
    };

    // A child of the reply, so it goes when the reply does and cannot fire for a request that is
    // gone.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [finish] {
        logFailure(u"no complete answer in time"_s);
        finish(failed(update_messages::connectionFailed));
    });
    deadline->start(m_limits.timeoutMs);

    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, maxBytes, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Refuses an announced oversize before the body is read. The header may be absent or
        // wrong, so the bytes are counted below as well.
        if (length.isValid() && length.toLongLong() > maxBytes)
            tooLarge();
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, progress, maxBytes, tooLarge] {
        if (progress->done)
            return;
        // Reads at most one byte past the limit, which is enough to detect an oversize body
        // without holding it. With a limit of 10 and 8 bytes held it asks for 3, and 11 is too
        // many.
        progress->body += reply->read(maxBytes + 1 - progress->body.size());
        if (progress->body.size() > maxBytes)
            tooLarge();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, progress, maxBytes, finish] {
        // Comes before the test of done so that an aborted reply is released too.
        reply->deleteLater();
        if (progress->done)
            return;
        const QVariant statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusCode.isValid() ? statusCode.toInt() : 0;
        // Tested before error(), since Qt also reports an HTTP status such as 404 as an error;
        // this way the log names the status. Without a status, error() decides.
        if (statusCode.isValid() && (status < 200 || status > 299)) {
            logFailure(u"the releases site answered "_s + QString::number(status));
            finish(failed(update_messages::connectionFailed));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            logFailure(reply->errorString());
            finish(failed(update_messages::connectionFailed));
            return;
        }
        // Takes what readyRead has not yet collected, under the same limit.
        progress->body += reply->read(maxBytes + 1 - progress->body.size());
        if (progress->body.size() > maxBytes) {
            logFailure(u"the answer is larger than a release manifest can be"_s);
            finish(failed(update_messages::malformed));
            return;
        }
        try {
            // parse() throws before finish() is called, so a bad manifest is answered once, in the
            // handler below.
            finish(evaluate(LatestRelease::parse(progress->body)));
        } catch (const ReleaseManifestError& error) {
            logFailure(error.message());
            finish(failed(error.kind() == ReleaseManifestError::Kind::format
                              ? update_messages::malformed
                              : update_messages::otherFailure));
        }
    });
    return future;
}

UpdateStatus UpdateService::evaluate(const LatestRelease& release) const
{
    const auto current = SemanticVersion::parse(m_config.currentVersion);
    const auto latest = SemanticVersion::parse(release.version);
    // A manifest's version is only known to be non-empty text, so it may still fail here, as
    // "v1.2.0" does. So may this build's own version.
    if (!current || !latest)
        return failed(update_messages::cannotCompare);
    // For a current 1.2.0, a latest 1.3.0 is available, 1.1.0 means this build is ahead, and 1.2.0
    // is up to date. A latest 1.2.0+1 also counts as newer, because build identifiers take part in
    // the order.
    if (*latest > *current)
        return UpdateAvailable{release};
    if (*latest < *current)
        return UpdateAheadOfLatest{m_config.currentVersion, release};
    return UpdateUpToDate{m_config.currentVersion};
}

bool isVersionAfter(const QString& candidate, const std::optional<QString>& skipped)
{
    const auto version = SemanticVersion::parse(candidate);
    // A candidate that cannot be read is never announced.
    if (!version)
        return false;
    if (skipped && !skipped->isEmpty()) {
        if (const auto skippedVersion = SemanticVersion::parse(*skipped))
            return *version > *skippedVersion;
    }
    // Reached when nothing was skipped or the skipped text is not a version, so an unreadable
    // setting does not block announcements.
    return true;
}
