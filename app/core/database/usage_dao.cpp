// SPDX-License-Identifier: MIT
#include "app/core/database/usage_dao.h"

#include "app/core/database/app_database.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

// Stores usage events in the usage_events table, lists them and empties it. Each operation submits
// a self-contained lambda to the AppDatabase, held by reference, and the returned future delivers
// the result or the failure. The object keeps no other state, so it caches no rows.
UsageDao::UsageDao(AppDatabase& database)
    : m_database(database)
{
}

QFuture<qint64> UsageDao::insertEvent(const UsageEventRow& event)
{
    // The event is captured by value, so the caller may change or drop its own copy after the
    // call.
    return m_database.submit<qint64>([event](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.prepare(
            u"INSERT INTO usage_events (timestamp, provider, model_id, input_tokens, "
            u"output_tokens, cost_usd, task_label, extra) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s);
        // Values bind to the placeholders by position, so this order must match the column list
        // above.
        query.addBindValue(sqlText(event.timestamp));
        query.addBindValue(sqlText(event.provider));
        query.addBindValue(sqlText(event.modelId));
        query.addBindValue(event.inputTokens);
        query.addBindValue(event.outputTokens);
        query.addBindValue(event.costUsd);
        query.addBindValue(sqlText(event.taskLabel));
        query.addBindValue(sqlText(event.extra));
        execOrThrow(query, u"Cannot record the usage event"_s);
        return query.lastInsertId().toLongLong();
    });
}

QFuture<QList<UsageEventRow>> UsageDao::allEvents()
{
    return m_database.submit<QList<UsageEventRow>>([](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // Rows with equal timestamps have no defined order among themselves, as there is no second
        // sort key.
        query.prepare(u"SELECT id, timestamp, provider, model_id, input_tokens, output_tokens, "
                      u"cost_usd, task_label, extra FROM usage_events ORDER BY timestamp DESC"_s);
        execOrThrow(query, u"Cannot read the usage events"_s);
        QList<UsageEventRow> rows;
        while (query.next()) {
            // Column order must equal the member order of UsageEventRow, which is filled by
            // position.
            rows.append({query.value(0).toLongLong(), query.value(1).toString(),
                         query.value(2).toString(), query.value(3).toString(),
                         query.value(4).toLongLong(), query.value(5).toLongLong(),
                         query.value(6).toDouble(), query.value(7).toString(),
                         query.value(8).toString()});
        }
        return rows;
    });
}

QFuture<qint64> UsageDao::clearAll()
{
    return m_database.submit<qint64>([](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.prepare(u"DELETE FROM usage_events"_s);
        execOrThrow(query, u"Cannot clear the usage events"_s);
        // Valid only after the statement has run; an already empty table gives 0.
        return qint64(query.numRowsAffected());
    });
}
