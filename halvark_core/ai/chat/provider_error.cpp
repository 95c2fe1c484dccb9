// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/provider_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Turns a provider's error reply into text fit to show. providerMessage() parses the body and
// messageOf() searches it, unwrapping an array through its first element and preferring "error" to
// a top-level "message"; when neither gives a string, the raw body decides the wording.
// httpErrorText() puts the status in front of the result.
std::optional<QString> messageOf(const QJsonValue& value)
{
    if (value.isArray() && !value.toArray().isEmpty())
        return messageOf(value.toArray().first());
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue error = object.value(u"error");
    if (error.isString())
        return error.toString();
    if (error.isObject()) {
        const QJsonValue message = error.toObject().value(u"message");
        if (message.isString())
            return message.toString();
    }
    const QJsonValue message = object.value(u"message");
    if (message.isString())
        return message.toString();
    return std::nullopt;
}

} // namespace

QString providerMessage(const QByteArray& body)
{
    // A body that isn't JSON gives a null document, whose empty object holds no message, so the
    // raw text below is used.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (const auto message = messageOf(document.isArray() ? QJsonValue(document.array())
                                                          : QJsonValue(document.object())))
        return *message;
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return u"no details"_s;
    if (trimmed.startsWith('<'))
        return u"the server answered with an HTML page instead of JSON"_s;
    QString text = QString::fromUtf8(trimmed.left(300)).simplified();
    if (trimmed.size() > 300)
        text += u"…"_s;
    return text;
}

QString httpErrorText(int status, const QByteArray& body)
{
    // The provider's text goes in last, so a "%1" inside it is not taken for a placeholder.
    return u"The server answered with an error (%1).\n%2"_s.arg(status).arg(providerMessage(body));
}

bool refusesAccess(int status)
{
    return status == 401 || status == 403;
}

QString withoutSecret(QString text, const QString& secret)
{
    // Shorter secrets are left alone: replacing one such as "a" would garble ordinary words.
    if (secret.size() >= 4)
        text.replace(secret, u"[API key]"_s);
    return text;
}
