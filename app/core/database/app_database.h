// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/database/database_error.h"

#include <QFuture>
#include <QPromise>
#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class HistoryDao;
class UsageDao;

// The local SQLite database (transform history and AI usage). One connection, owned by
// one worker thread, runs every statement in the order it was issued; callers get
// futures and never wait on the disk. The file is opened at the first statement, in
// write-ahead-log mode, and migrated to schema version 2.
class AppDatabase {
public:
    static constexpr int kSchemaVersion = 2;

    // `directory` holds quellor_text.db and the "cache" folder for SQLite's temporary files.
    explicit AppDatabase(QString directory);
    ~AppDatabase();

    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // The application-data directory ($XDG_DATA_HOME/halvark/quellor-text).
    static QString defaultDirectory();

    QString filePath() const;
    HistoryDao& history() { return *m_history; }
    UsageDao& usage() { return *m_usage; }

    // Runs `job` on the connection's thread after everything submitted before it. A job
    // reports failure by throwing DatabaseError; so does a database that cannot be opened.
    template <typename T>
    QFuture<T> submit(std::function<T(QSqlDatabase&)> job)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        // Started here, so that waiting on the future blocks until the job has run.
        promise->start();
        enqueue([promise, job = std::move(job)](QSqlDatabase* db, const QString& openError) {
            try {
                if (!db)
                    throw DatabaseError(openError);
                if constexpr (std::is_void_v<T>)
                    job(*db);
                else
                    promise->addResult(job(*db));
            } catch (const DatabaseError& error) {
                promise->setException(error);
            }
            promise->finish();
        });
        return future;
    }

private:
    class Connection;

    void enqueue(std::function<void(QSqlDatabase*, const QString&)> job);

    QString m_directory;
    std::unique_ptr<QThread> m_thread;
    Connection* m_connection = nullptr; // lives in m_thread
    std::unique_ptr<HistoryDao> m_history;
    std::unique_ptr<UsageDao> m_usage;
};

// Text for a NOT NULL column: Qt binds a null QString as SQL NULL, an empty one as ''.
inline QString sqlText(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Runs a prepared statement; throws DatabaseError with `what` and SQLite's message.
class QSqlQuery;
void execOrThrow(QSqlQuery& query, const QString& what);
