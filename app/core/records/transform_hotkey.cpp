// SPDX-License-Identifier: MIT
#include "app/core/records/transform_hotkey.h"

using namespace Qt::StringLiterals;

// Stores the link between a transform and its hotkey as a JSON object and reads it back, leaving
// the nested chord to KeyChord. Reading needs a non-empty transform id and a valid chord.
QJsonObject TransformHotkey::toJson() const
{
    QJsonObject json;
    json.insert(u"transformId"_s, transformId);
    json.insert(u"hotKey"_s, hotKey.toJson());
    json.insert(u"skipPreview"_s, skipPreview);
    return json;
}

std::optional<TransformHotkey> TransformHotkey::fromJson(const QJsonObject& json,
                                                         FormatError* error)
{
    const QJsonValue transformId = json.value(u"transformId");
    const QJsonValue hotKey = json.value(u"hotKey");
    if (!transformId.isString() || transformId.toString().isEmpty() || !hotKey.isObject()) {
        if (error)
            *error = {u"format"_s, u"Invalid TransformHotkey JSON"_s};
        return std::nullopt;
    }
    // The chord's own error is not requested, so callers get the general message below whether the
    // key, a modifier or the scope was wrong.
    const std::optional<KeyChord> chord = KeyChord::fromJson(hotKey.toObject());
    if (!chord) {
        if (error)
            *error = {u"format"_s, u"Invalid TransformHotkey hotKey"_s};
        return std::nullopt;
    }
    // Only the JSON literal true counts; "true", 1 or a missing key do not.
    const QJsonValue skip = json.value(u"skipPreview");
    return TransformHotkey{transformId.toString(), *chord, skip.isBool() && skip.toBool()};
}
