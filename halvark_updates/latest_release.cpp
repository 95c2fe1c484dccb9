// SPDX-License-Identifier: MIT
#include "halvark_updates/latest_release.h"

#include "app/core/text/utf8_codec.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

ReleaseManifestError::ReleaseManifestError(Kind kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

namespace {

// A member that must be a string or null when present.
std::optional<QString> optionalText(const QJsonObject& json, const QString& name)
{
    const QJsonValue value = json.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ReleaseManifestError(ReleaseManifestError::Kind::type,
                                   u"latest.json has a \""_s + name +
                                       u"\" that is neither a string nor null."_s);
    return value.toString();
}

} // namespace

LatestRelease LatestRelease::parse(QByteArrayView body)
{
    const ReleaseManifestError notAnObject(ReleaseManifestError::Kind::format,
                                           u"latest.json is not a JSON object."_s);
    // JSON text is UTF-8; Qt's parser would let some malformed sequences through.
    if (!text::decodeUtf8Strict(body))
        throw notAnObject;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw notAnObject;
    const QJsonObject json = document.object();

    const QJsonValue version = json.value(u"version"_s);
    if (!version.isString() || version.toString().isEmpty())
        throw ReleaseManifestError(ReleaseManifestError::Kind::format,
                                   u"latest.json is missing a \"version\" string."_s);
    LatestRelease release;
    release.version = version.toString();
    // Only checked: a downloads member of another shape is read as none, and entries
    // that are not text are dropped.
    const QJsonObject downloads = json.value(u"downloads"_s).toObject();
    for (auto entry = downloads.begin(); entry != downloads.end(); ++entry) {
        if (entry.value().isString())
            release.downloads.insert(entry.key(), entry.value().toString());
    }
    release.released = optionalText(json, u"released"_s);
    release.minSupported = optionalText(json, u"min_supported"_s);
    release.notesUrl = optionalText(json, u"notes_url"_s);
    return release;
}
