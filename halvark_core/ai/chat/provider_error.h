// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/message_exception.h"

#include <QByteArray>
#include <QString>

// What a provider said went wrong: its own message from an error body or event, in any
// of the shapes providers use ({"error": {"message"}}, {"error": "text"}, [{"error"}],
// {"message"}); the body's start when it is not JSON. Never the request or its headers.
QString providerMessage(const QByteArray& body);

// "The server answered with an error (401)." and, on the next line, the provider's own
// words: the status in our sentence, so that classifying the error by its text works
// whatever words the provider chose.
QString httpErrorText(int status, const QByteArray& body);
// The provider refused the request's credentials: the key is wrong, revoked or lacks access.
bool refusesAccess(int status);

// The text with every occurrence of `secret` replaced, so a provider that echoes the key
// cannot put it into an error shown or logged.
QString withoutSecret(QString text, const QString& secret);

// A chat request or a model listing failed; the text is what the user sees.
class ChatError : public MessageException<ChatError> {
public:
    using MessageException::MessageException;
};
