// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/ai_provider.h"

#include <QException>
#include <QString>

enum class ModelDiscoveryErrorKind {
    missingApiKey,
    unauthorized,
    unreachable,
    tlsFailure,
    unknown
};

namespace model_discovery_error {

QString valueName(ModelDiscoveryErrorKind kind);
// What kind of failure an error's text describes: the status code or the words the
// chat client and the network layer use.
ModelDiscoveryErrorKind classify(const QString& errorText);
// The text the settings show for a failure of this kind.
QString messageFor(ModelDiscoveryErrorKind kind, AiProvider provider, const QString& errorText);

} // namespace model_discovery_error

// A model listing failed; `message` is written for the user and shown unchanged.
class ModelDiscoveryException : public QException {
public:
    ModelDiscoveryException(ModelDiscoveryErrorKind kind, QString message);

    ModelDiscoveryErrorKind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    // "ModelDiscoveryException(ModelDiscoveryErrorKind.unauthorized): ..."
    QString toString() const;

    void raise() const override { throw *this; }
    ModelDiscoveryException* clone() const override { return new ModelDiscoveryException(*this); }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    ModelDiscoveryErrorKind m_kind;
    QString m_message;
    QByteArray m_what;
};
