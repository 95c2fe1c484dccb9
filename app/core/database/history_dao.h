// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>

class AppDatabase;

// One row of transform_history.
struct TransformHistoryData {
    qint64 id = 0;
    QString transformId;
    QString transformName;
    QString inputText;
    QString outputText;
    qint64 inputLength = 0;  // UTF-16 code units
    qint64 outputLength = 0; // UTF-16 code units
    QString createdAt;       // local time, ISO-8601 without zone

    friend bool operator==(const TransformHistoryData&, const TransformHistoryData&) = default;
};

// The history of applied transforms: appended to, never trimmed.
class HistoryDao {
public:
    using Clock = std::function<QDateTime()>;

    explicit HistoryDao(AppDatabase& database, Clock clock = {});

    // Inserts a row (lengths and time filled in here); completes with its id.
    QFuture<qint64> insertRecord(const QString& inputText, const QString& outputText,
                                 const QString& transformId, const QString& transformName);
    // The newest rows by creation time (ties: the later insert first).
    QFuture<QList<TransformHistoryData>> recentHistory(int limit = 50);

    // Tests and the benchmark set the time of the rows they insert.
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    AppDatabase& m_database;
    Clock m_clock;
};
