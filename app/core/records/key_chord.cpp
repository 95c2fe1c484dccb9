// SPDX-License-Identifier: MIT
#include "app/core/records/key_chord.h"

#include "app/core/records/hid_usage_table.h"

#include <QJsonArray>
#include <QMetaEnum>
#include <QUuid>

using namespace Qt::StringLiterals;

// Creates hotkey chords, checks their keys and converts them to and from QJsonObject. Reading
// turns the stored number into a code, accepts it only if isKnown() recognises it as a Qt key or a
// tabled HID usage, then validates modifiers and scope. The first failing step ends the read, with
// a code and message for callers that passed an error pointer.
bool KeyboardKey::isKnown() const
{
    if (kind == Kind::physical)
        return hid_usage::isKnown(code);
    return QMetaEnum::fromType<Qt::Key>().valueToKey(int(code)) != nullptr;
}

const QStringList& keyModifierNames()
{
    static const QStringList names{u"alt"_s, u"capsLock"_s, u"control"_s,
                                   u"fn"_s,  u"meta"_s,     u"shift"_s};
    return names;
}

KeyChord KeyChord::create(KeyboardKey key, std::optional<QStringList> modifiers)
{
    KeyChord chord;
    chord.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    chord.key = key;
    chord.modifiers = std::move(modifiers);
    return chord;
}

QJsonObject KeyChord::toJson() const
{
    QJsonObject keyJson;
    // The member name alone records which kind of key the number is, so the two must stay
    // distinct; fromJson() relies on it.
    if (key.kind == KeyboardKey::Kind::logical)
        keyJson.insert(u"keyId"_s, qint64(key.code));
    else
        keyJson.insert(u"usageCode"_s, qint64(key.code));
    QJsonObject json;
    json.insert(u"identifier"_s, identifier);
    json.insert(u"key"_s, keyJson);
    json.insert(u"modifiers"_s,
                modifiers ? QJsonValue(QJsonArray::fromStringList(*modifiers)) : QJsonValue());
    json.insert(u"scope"_s, scope);
    return json;
}

namespace {

std::optional<KeyChord> failed(FormatError* error, const QString& code, const QString& message)
{
    if (error)
        *error = {code, message};
    return std::nullopt;
}

// A whole, non-negative number that fits a key code.
std::optional<std::uint32_t> codeOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range tests must come first, because converting an out-of-range double to an unsigned
    // integer is undefined. The round trip then rejects fractions: 4.5 converts to 4, which
    // differs.
    if (number < 0 || number > double(UINT32_MAX) || number != double(std::uint32_t(number)))
        return std::nullopt;
    return std::uint32_t(number);
}

} // namespace

std::optional<KeyChord> KeyChord::fromJson(const QJsonObject& json, FormatError* error)
{
    KeyChord chord;
    const QJsonValue identifier = json.value(u"identifier");
    // A chord stored without an identifier gets a new random one on each read, so two reads of the
    // same JSON do not compare equal.
    chord.identifier = identifier.isString() ? identifier.toString()
                                             : QUuid::createUuid().toString(QUuid::WithoutBraces);

    // "keyId" first, then "usageCode".
    const QJsonObject keyJson = json.value(u"key").toObject();
    std::optional<KeyboardKey> key;
    // A "keyId" that is present but unknown does not end the search; "usageCode" is still tried.
    if (const auto id = codeOf(keyJson.value(u"keyId")); id && KeyboardKey::logical(*id).isKnown())
        key = KeyboardKey::logical(*id);
    else if (const auto usage = codeOf(keyJson.value(u"usageCode"));
             usage && KeyboardKey::physical(*usage).isKnown())
        key = KeyboardKey::physical(*usage);
    if (!key)
        return failed(error, u"invalid_keyboard_key"_s, u"Invalid keyboard key"_s);
    chord.key = *key;

    const QJsonValue modifiers = json.value(u"modifiers");
    if (modifiers.isArray()) {
        QStringList names;
        for (const QJsonValue& name : modifiers.toArray()) {
            // An unknown modifier would silently widen the chord; refuse it instead.
            if (!name.isString() || !keyModifierNames().contains(name.toString()))
                return failed(error, u"invalid_keyboard_modifier"_s,
                              u"Invalid keyboard modifier"_s);
            names.append(name.toString());
        }
        // An empty array is kept as an empty list, which does not equal the absent value read from
        // null. Order and duplicates are kept too, and both count in comparisons.
        chord.modifiers = names;
    } else if (!modifiers.isNull() && !modifiers.isUndefined()) {
        return failed(error, u"invalid_keyboard_modifier"_s, u"Invalid keyboard modifier"_s);
    }

    const QJsonValue scope = json.value(u"scope");
    // Only a missing or null scope gets the default; any other unexpected value is an error.
    if (scope.isNull() || scope.isUndefined())
        chord.scope = u"system"_s;
    else if (scope == u"system"_s || scope == u"inapp"_s)
        chord.scope = scope.toString();
    else
        return failed(error, u"invalid_scope"_s, u"Invalid hotkey scope"_s);
    return chord;
}
