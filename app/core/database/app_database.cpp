// SPDX-License-Identifier: MIT
#include "app/core/database/app_database.h"

#include "app/core/database/history_dao.h"
#include "app/core/database/usage_dao.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Runs database jobs on a worker thread and reports their failures as DatabaseError. The owning
// object posts each job to the thread's event queue; the connection object living there opens the
// file when needed, brings its schema up to date and calls the job. After construction the
// connection's state is touched on the worker thread alone, so it needs no lock. The destructor
// closes the connection on that same thread before stopping it.
void execOrThrow(QSqlQuery& query, const QString& what)
{
    if (!query.exec())
        throw DatabaseError(what + u": "_s + query.lastError().text());
}

namespace {

// For fixed SQL without bound values. The query is destroyed on return, so no statement stays open
// to hinder the migration's commit.
void execOrThrow(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw DatabaseError(u"Database statement failed ("_s + sql + u"): "_s +
                            query.lastError().text());
}

// SQLite's directory for temporary files is one setting for the whole process; it is
// set once, before the first connection opens.
void setTemporaryDirectory(const QString& directory)
{
    // The setting is per process, so with several databases the directory of the first one opened
    // stays in force.
    static std::once_flag once;
    std::call_once(once, [&directory] {
        QDir().mkpath(directory);
        // SQLite may free this pointer itself, so the string has to come from its own allocator.
        sqlite3_temp_directory = sqlite3_mprintf("%s", QFile::encodeName(directory).constData());
    });
}

// AUTOINCREMENT keeps the ids of deleted rows from being used again. Every column is NOT NULL, so
// a null QString has to pass through sqlText() before it is bound.
const char* const kCreateHistory = "CREATE TABLE IF NOT EXISTS transform_history ("
                                   "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                                   "transform_id TEXT NOT NULL, "
                                   "transform_name TEXT NOT NULL, "
                                   "input_text TEXT NOT NULL, "
                                   "output_text TEXT NOT NULL, "
                                   "input_length INTEGER NOT NULL, "
                                   "output_length INTEGER NOT NULL, "
                                   "created_at TEXT NOT NULL)";

const char* const kCreateUsage = "CREATE TABLE IF NOT EXISTS usage_events ("
                                 "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                                 "timestamp TEXT NOT NULL, "
                                 "provider TEXT NOT NULL, "
                                 "model_id TEXT NOT NULL, "
                                 "input_tokens INTEGER NOT NULL, "
                                 "output_tokens INTEGER NOT NULL, "
                                 "cost_usd REAL NOT NULL, "
                                 "task_label TEXT NOT NULL, "
                                 "extra TEXT NOT NULL DEFAULT '{}')";

} // namespace

// Owns the connection; lives on the database thread.
class AppDatabase::Connection : public QObject {
public:
    // Qt keeps connections in a process-wide table by name; the UUID stops a second instance from
    // replacing this one's entry.
    explicit Connection(QString directory)
        : m_directory(std::move(directory))
        , m_name(u"quellor_text_"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
    }

    // The job is called even when opening failed, with a null database and the reason, because
    // submit() finishes its promise inside the job.
    void run(const std::function<void(QSqlDatabase*, const QString&)>& job)
    {
        QString error;
        if (!m_open) {
            try {
                open();
            } catch (const DatabaseError& failure) {
                error = failure.message();
            }
        }
        job(m_open ? &m_db : nullptr, error);
    }

    // Also cleans up after a failed open(), and does nothing to a connection that was never added.
    // The handle is dropped before removeDatabase(), since Qt expects no QSqlDatabase copy to
    // remain in use by then.
    void close()
    {
        if (m_db.isValid()) {
            m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
        }
        m_open = false;
    }

    QString filePath() const { return m_directory + u"/quellor_text.db"_s; }

private:
    // Opening is tried again at the next statement after a failure: the directory may
    // have become writable meanwhile. A file that is not a database is never replaced.
    void open()
    {
        const QString path = filePath();
        if (!QDir().mkpath(m_directory))
            throw DatabaseError(u"Cannot create the data directory "_s + m_directory);
        setTemporaryDirectory(m_directory + u"/cache"_s);
        if (!QFileInfo::exists(path)) {
            // Created private to its owner; SQLite gives its journal files the same mode.
            const int fd = ::open(QFile::encodeName(path).constData(),
                                  O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
            // EEXIST means the file appeared after the check above, for instance from a second
            // process; it is then used as it is.
            if (fd < 0 && errno != EEXIST)
                throw DatabaseError(u"Cannot create the database "_s + path + u": "_s +
                                    QString::fromLocal8Bit(strerror(errno)));
            // Only the creation was wanted. SQLite opens the path itself and takes an empty file
            // as a new database with user_version 0.
            if (fd >= 0)
                ::close(fd);
        }
        // Done here and not in the constructor because a Qt SQL connection may only be used on the
        // thread that created it.
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        m_db.setDatabaseName(path);
        try {
            if (!m_db.open())
                throw DatabaseError(u"Cannot open the database "_s + path + u": "_s +
                                    m_db.lastError().text());
            {
                QSqlQuery wal(m_db);
                if (!wal.exec(u"PRAGMA journal_mode=WAL"_s) || !wal.next())
                    throw DatabaseError(u"Cannot open the database "_s + path + u": "_s +
                                        wal.lastError().text());
            } // the statement must be done before the migration commits
            migrate();
        } catch (const DatabaseError&) {
            // Removes the connection name, so that the next attempt can add it afresh.
            close();
            throw;
        }
        // Set only after the migration, so no job sees an incomplete schema.
        m_open = true;
    }

    // Brings the schema to kSchemaVersion in one transaction. A new file reports 0 and gets both
    // tables; a file at 1 gets only usage_events; one at 2 or above is left untouched.
    void migrate()
    {
        QSqlQuery version(m_db);
        if (!version.exec(u"PRAGMA user_version"_s) || !version.next())
            throw DatabaseError(u"Cannot read the database version: "_s +
                                version.lastError().text());
        const int current = version.value(0).toInt();
        version.finish(); // a statement still open would block the commit below
        if (current >= kSchemaVersion)
            return;
        if (!m_db.transaction())
            throw DatabaseError(u"Cannot migrate the database: "_s + m_db.lastError().text());
        try {
            // Version 1 had only the history; version 2 added the usage events.
            if (current < 1)
                execOrThrow(m_db, QString::fromLatin1(kCreateHistory));
            execOrThrow(m_db, QString::fromLatin1(kCreateUsage));
            execOrThrow(m_db, u"PRAGMA user_version = "_s + QString::number(kSchemaVersion));
        } catch (const DatabaseError&) {
            m_db.rollback();
            throw;
        }
        if (!m_db.commit())
            throw DatabaseError(u"Cannot migrate the database: "_s + m_db.lastError().text());
    }

    QString m_directory;
    QString m_name;
    QSqlDatabase m_db;
    bool m_open = false;
};

AppDatabase::AppDatabase(QString directory)
    : m_directory(std::move(directory))
{
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(u"database"_s);
    // Created without a parent, because moveToThread() refuses an object that has one.
    m_connection = new Connection(m_directory);
    m_connection->moveToThread(m_thread.get());
    m_thread->start();
    m_history = std::make_unique<HistoryDao>(*this);
    m_usage = std::make_unique<UsageDao>(*this);
}

AppDatabase::~AppDatabase()
{
    // Runs after every job already queued, then the thread ends.
    Connection* connection = m_connection;
    // Blocks until the connection is closed and deleted on its own thread. Destroying the
    // AppDatabase from inside a job would therefore deadlock.
    QMetaObject::invokeMethod(
        connection,
        [connection] {
            connection->close();
            delete connection;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    // The thread must have ended before m_thread is released; destroying a running QThread aborts
    // the program.
    m_thread->wait();
}

QString AppDatabase::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           u"/halvark/quellor-text"_s;
}

QString AppDatabase::filePath() const
{
    return m_directory + u"/quellor_text.db"_s;
}

// Always queued, even from the database thread: a job that submits another does not run it nested,
// and must not wait for its future, which cannot finish until the current job returns.
void AppDatabase::enqueue(std::function<void(QSqlDatabase*, const QString&)> job)
{
    Connection* connection = m_connection;
    QMetaObject::invokeMethod(
        connection, [connection, job = std::move(job)] { connection->run(job); },
        Qt::QueuedConnection);
}
