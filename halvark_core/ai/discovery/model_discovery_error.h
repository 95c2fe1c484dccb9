// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/message_exception.h"
#include "halvark_core/ai/ai_provider.h"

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
class ModelDiscoveryException : public MessageException<ModelDiscoveryException> {
public:
    ModelDiscoveryException(ModelDiscoveryErrorKind kind, QString message);

    ModelDiscoveryErrorKind kind() const { return m_kind; }
    // "ModelDiscoveryException(ModelDiscoveryErrorKind.unauthorized): ..."
    QString toString() const;

private:
    ModelDiscoveryErrorKind m_kind;
};
