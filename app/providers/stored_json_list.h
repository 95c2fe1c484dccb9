// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/json/json_writer.h"
#include "app/core/settings/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

// Lists of records kept as one JSON array text under one key. Reading is tolerant: a
// missing, empty or malformed text is an empty list, and an element that is not an
// object or that its record rejects is skipped while the rest load.
template <typename Record>
QList<Record> readStoredList(const PreferencesStore& store,
                             const PreferenceKey<std::optional<QString>>& key)
{
    QList<Record> records;
    const std::optional<QString> text = store.value(key);
    if (!text || text->isEmpty())
        return records;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isArray())
        return records;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            continue;
        if (std::optional<Record> record = Record::fromJson(element.toObject()))
            records.append(*std::move(record));
    }
    return records;
}

// Records that write themselves (writeJson) keep their members in their own order;
// others go through QJsonObject, which sorts them.
template <typename Record>
QFuture<void> writeStoredList(PreferencesStore& store,
                              const PreferenceKey<std::optional<QString>>& key,
                              const QList<Record>& records)
{
    if constexpr (requires(const Record& r, json::JsonWriter& w) { r.writeJson(w); }) {
        QString text;
        json::JsonWriter writer(text, json::JsonWriter::Style::compact);
        writer.beginArray();
        for (const Record& record : records)
            record.writeJson(writer);
        writer.endArray();
        return store.set(key, std::optional<QString>(text));
    }
    QJsonArray array;
    for (const Record& record : records)
        array.append(record.toJson());
    return store.set(key, std::optional<QString>(QString::fromUtf8(
                              QJsonDocument(array).toJson(QJsonDocument::Compact))));
}
