#pragma once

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

} // namespace json_fields
