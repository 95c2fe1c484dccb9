// SPDX-License-Identifier: MIT
#pragma once

#include <QFuture>
#include <QList>
#include <QString>

class AppDatabase;

// One row of usage_events: one AI request.
struct UsageEventRow {
    qint64 id = 0;
    QString timestamp; // UTC, ISO-8601 with fractional seconds and "Z"
    QString provider;
    QString modelId;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    double costUsd = 0;
    QString taskLabel;
    QString extra = QStringLiteral("{}"); // a JSON object as text

    friend bool operator==(const UsageEventRow&, const UsageEventRow&) = default;
};

class UsageDao {
public:
    explicit UsageDao(AppDatabase& database);

    // Inserts the row's data columns (its id is ignored); completes with the new id.
    QFuture<qint64> insertEvent(const UsageEventRow& event);
    // Every row, newest timestamp first.
    QFuture<QList<UsageEventRow>> allEvents();
    // Deletes every row; completes with how many were deleted.
    QFuture<qint64> clearAll();

private:
    AppDatabase& m_database;
};
