// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QException>
#include <QMap>
#include <QString>

#include <optional>

// Why a release manifest could not be read: `format` when it is not a JSON object with a
// version, `type` when an optional member has the wrong type.
class ReleaseManifestError : public QException {
public:
    enum class Kind { format, type };

    ReleaseManifestError(Kind kind, QString message);
    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    void raise() const override { throw *this; }
    ReleaseManifestError* clone() const override { return new ReleaseManifestError(*this); }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_message;
    QByteArray m_what;
};

// The release manifest published beside the downloads ("latest.json"): the latest
// version, and members that are only checked, not used.
struct LatestRelease {
    QString version;
    QMap<QString, QString> downloads;
    std::optional<QString> released;
    std::optional<QString> minSupported;
    std::optional<QString> notesUrl;

    // Reads the manifest's bytes (strict UTF-8 JSON); throws ReleaseManifestError.
    static LatestRelease parse(QByteArrayView body);

    friend bool operator==(const LatestRelease&, const LatestRelease&) = default;
};
