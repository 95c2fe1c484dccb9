// SPDX-License-Identifier: MIT
#include "halvark_core/usage/database_usage_recorder.h"

#include "app/core/database/usage_dao.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

// Stores usage events through the DAO, turning each into a row of plain values and back. Calls
// return futures chained onto the DAO's own, so its failures reach the caller. The DAO is held by
// reference and must outlive the recorder.
DatabaseUsageRecorder::DatabaseUsageRecorder(UsageDao& dao)
    : m_dao(dao)
{
}

QFuture<void> DatabaseUsageRecorder::record(const UsageEvent& event)
{
    UsageEventRow row;
    // Stored in UTC whatever zone the event has: 14:30:00.250 at two hours ahead becomes
    // 12:30:00.250Z.
    row.timestamp = event.timestamp.toUTC().toString(Qt::ISODateWithMs);
    row.provider = ai_provider::key(event.provider);
    row.modelId = event.modelId;
    row.inputTokens = event.inputTokens;
    row.outputTokens = event.outputTokens;
    row.costUsd = event.costUsd;
    row.taskLabel = event.taskLabel;
    row.extra = QString::fromUtf8(QJsonDocument(event.extra).toJson(QJsonDocument::Compact));
    return m_dao.insertEvent(row).then([](qint64) {});
}

QFuture<QList<UsageEvent>> DatabaseUsageRecorder::query(const std::optional<QDateTime>& since)
{
    // The continuation captures `since` by value and no `this`, so it does not need the recorder.
    return m_dao.allEvents().then([since](const QList<UsageEventRow>& rows) {
        QList<UsageEvent> events;
        for (const UsageEventRow& row : rows) {
            UsageEvent event;
            event.timestamp = QDateTime::fromString(row.timestamp, Qt::ISODateWithMs);
            // An event exactly at `since` is kept. The filter runs here, after all rows are
            // loaded.
            if (since && event.timestamp < *since)
                continue;
            // A provider this version does not know reads as OpenAI; extra must be an object.
            event.provider = ai_provider::fromKey(row.provider).value_or(AiProvider::openai);
            event.modelId = row.modelId;
            event.inputTokens = row.inputTokens;
            event.outputTokens = row.outputTokens;
            event.costUsd = row.costUsd;
            event.taskLabel = row.taskLabel;
            const QJsonDocument extra = QJsonDocument::fromJson(row.extra.toUtf8());
            event.extra = extra.isObject() ? extra.object() : QJsonObject();
            // Events stay in the order allEvents() delivers; nothing here sorts them.
            events.append(event);
        }
        return events;
    });
}

QFuture<void> DatabaseUsageRecorder::clear()
{
    return m_dao.clearAll().then([](qint64) {});
}
