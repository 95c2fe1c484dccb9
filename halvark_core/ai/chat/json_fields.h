// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/chat/chat_stream.h"
#include "halvark_core/ai/chat/provider_error.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

// Small readers for the providers' JSON events.
namespace json_fields {

// The object a data line holds, or none when it is not a JSON object.
inline std::optional<QJsonObject> objectOf(QByteArrayView data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

inline qint64 integer(const QJsonObject& object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? qint64(value.toDouble()) : 0;
}

inline QJsonObject object(const QJsonObject& object, QStringView key)
{
    return object.value(key).toObject();
}

// One chunk of an answer as an object, or the stream failed with why not: data that is
// not JSON, or the provider's own error event.
inline std::optional<QJsonObject> answerChunk(QByteArrayView data, ChatStream& stream)
{
    const QByteArray bytes = data.toByteArray();
    std::optional<QJsonObject> chunk = objectOf(bytes);
    if (!chunk)
        stream.fail(QStringLiteral("The provider sent data that is not JSON: ") +
                    providerMessage(bytes));
    else if (chunk->contains(u"error"))
        stream.fail(providerMessage(bytes));
    else
        return chunk;
    return std::nullopt;
}

} // namespace json_fields
