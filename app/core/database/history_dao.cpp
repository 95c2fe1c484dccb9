// SPDX-License-Identifier: MIT
#include "app/core/database/history_dao.h"

#include "app/core/database/app_database.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

// Writes applied transforms to the transform_history table and reads the newest ones back. Both
// operations hand a lambda to the shared AppDatabase and return its future, so results and
// failures arrive there. The database is held by reference and must outlive this object, while an
// empty clock is replaced by the system time. insertRecord reads the clock before it submits, so a
// row carries the time of the call, not of the write.
HistoryDao::HistoryDao(AppDatabase& database, Clock clock)
    : m_database(database)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

QFuture<qint64> HistoryDao::insertRecord(const QString& inputText, const QString& outputText,
                                         const QString& transformId, const QString& transformName)
{
    // Local wall-clock time, no zone designator, with milliseconds.
    const QString createdAt = m_clock().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    // The capture copies the strings, so the job doesn't depend on the caller's references.
    return m_database.submit<qint64>([=](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.prepare(u"INSERT INTO transform_history (transform_id, transform_name, input_text, "
                      u"output_text, input_length, output_length, created_at) "
                      u"VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
        query.addBindValue(sqlText(transformId));
        query.addBindValue(sqlText(transformName));
        query.addBindValue(sqlText(inputText));
        query.addBindValue(sqlText(outputText));
        // Counts UTF-16 code units, so one emoji outside the basic plane adds 2.
        query.addBindValue(qint64(inputText.size()));
        query.addBindValue(qint64(outputText.size()));
        query.addBindValue(createdAt);
        execOrThrow(query, u"Cannot record the transform in the history"_s);
        // Read from the same query, after the insert has succeeded.
        return query.lastInsertId().toLongLong();
    });
}

QFuture<QList<TransformHistoryData>> HistoryDao::recentHistory(int limit)
{
    return m_database.submit<QList<TransformHistoryData>>([limit](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // The fixed-width time text sorts chronologically: T09:05:00.000 comes before
        // T10:00:00.000. Rows of the same millisecond fall back to the id.
        query.prepare(u"SELECT id, transform_id, transform_name, input_text, output_text, "
                      u"input_length, output_length, created_at FROM transform_history "
                      u"ORDER BY created_at DESC, id DESC LIMIT ?"_s);
        query.addBindValue(limit);
        execOrThrow(query, u"Cannot read the history"_s);
        QList<TransformHistoryData> rows;
        while (query.next()) {
            // Fields are filled by position, so the SELECT columns must keep the member order of
            // TransformHistoryData.
            rows.append({query.value(0).toLongLong(), query.value(1).toString(),
                         query.value(2).toString(), query.value(3).toString(),
                         query.value(4).toString(), query.value(5).toLongLong(),
                         query.value(6).toLongLong(), query.value(7).toString()});
        }
        return rows;
    });
}
