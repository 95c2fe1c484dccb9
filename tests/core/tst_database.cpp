// SPDX-License-Identifier: MIT
#include "app/core/database/app_database.h"
#include "app/core/database/history_dao.h"
#include "app/core/database/usage_dao.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QVariant>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The real SQLite file in a temporary directory.
class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot before each test function, so no test sees the database file of the
    // one before it.
    void init();
    void createsTheFileOnFirstStatement();
    void migratesAVersionOneFile();
    void recentHistoryKeepsTheNewest();
    void recordsLengthsInCodeUnits();
    void usageEvents();
    void refusesAFileThatIsNotADatabase();
    void reportsADirectoryItCannotCreate();
    void keepsCommittedRowsAfterAKill();

private:
    // Runs `sql` on a connection of the test's own and returns the first column of each row.
    QVariantList query(const QString& file, const QString& sql);

    // Held by pointer so that init() can replace it; destroying the old QTemporaryDir removes that
    // directory and the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

// Errors are not reported: if the file cannot be opened or the statement fails, the list is empty,
// just as for a query without rows. Callers therefore compare with a non-empty expected value.
QVariantList TestDatabase::query(const QString& file, const QString& sql)
{
    QVariantList values;
    // A fresh UUID per call keeps this connection apart from others in the process, since
    // addDatabase() replaces an existing connection of the same name.
    const QString name = QUuid::createUuid().toString();
    {
        // Both the QSqlDatabase and the QSqlQuery must be gone before removeDatabase(), or Qt
        // warns that the connection is still in use; the inner block ends their lifetime in time.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql)) {
                while (q.next())
                    values.append(q.value(0));
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

void TestDatabase::createsTheFileOnFirstStatement()
{
    // Neither "new" nor "new/data" exists yet, so the first statement has to create the whole
    // path.
    const QString dir = m_dir->filePath(u"new/data"_s);
    AppDatabase database(dir);
    QVERIFY(!QFile::exists(database.filePath())); // nothing until the first statement
    // result() blocks until the insert is done, so the file checks below cannot run too early. The
    // first row of an empty table gets id 1.
    QCOMPARE(database.history()
                 .insertRecord(u"in"_s, u"out"_s, u"case.upper"_s, u"UPPERCASE"_s)
                 .result(),
             1);
    const QString file = database.filePath();
    QCOMPARE(query(file, u"PRAGMA user_version"_s), QVariantList{2});
    // WAL mode is stored in the database file itself, which is why a separate connection can see
    // it.
    QCOMPARE(query(file, u"PRAGMA journal_mode"_s), QVariantList{u"wal"_s});
    // The filter leaves out SQLite's own tables, such as sqlite_sequence, which AUTOINCREMENT
    // creates.
    QCOMPARE(query(file, u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                         u"'sqlite_%' ORDER BY name"_s),
             (QVariantList{u"transform_history"_s, u"usage_events"_s}));
    QVERIFY(QFileInfo(dir + u"/cache"_s).isDir());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: read and write
    // for the owner, nothing for group and others.
    QCOMPARE(info.st_mode & 0777, 0600u);
}

void TestDatabase::migratesAVersionOneFile()
{
    // This must be the name AppDatabase uses inside its directory; otherwise it would start a new
    // file and the old row would not be found.
    const QString file = m_dir->filePath(u"quellor_text.db"_s);
    {
        const QString name = u"v1"_s;
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Version one has the history table only. Reading usage events further down works only if
        // opening the file adds usage_events.
        QVERIFY(q.exec(u"CREATE TABLE transform_history (id INTEGER NOT NULL PRIMARY KEY "
                       u"AUTOINCREMENT, transform_id TEXT NOT NULL, transform_name TEXT NOT NULL, "
                       u"input_text TEXT NOT NULL, output_text TEXT NOT NULL, input_length "
                       u"INTEGER NOT NULL, output_length INTEGER NOT NULL, created_at TEXT NOT "
                       u"NULL)"_s));
        // An explicit id of 7 shows that the row itself is kept: a copy inserted under a new id
        // into an empty table would get 1.
        QVERIFY(q.exec(u"INSERT INTO transform_history VALUES (7, 'case.lower', 'lowercase', 'A', "
                       u"'a', 1, 1, '2025-01-01T10:00:00.000')"_s));
        QVERIFY(q.exec(u"PRAGMA user_version = 1"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"v1"_s);

    AppDatabase database(m_dir->path());
    const QList<TransformHistoryData> rows = database.history().recentHistory().result();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.front().id, 7);
    QCOMPARE(rows.front().transformName, u"lowercase"_s);
    QVERIFY(database.usage().allEvents().result().isEmpty());
    QCOMPARE(query(file, u"PRAGMA user_version"_s), QVariantList{2});
}

// 37 and 60 share no factor, so (i * 37) % 60 yields each second from 0 to 59 once: 0, 37, 14, 51
// and so on. The newest row is i = 47, since 47 * 37 = 1739 = 28 * 60 + 59, although its id is
// only 48.
void TestDatabase::recentHistoryKeepsTheNewest()
{
    AppDatabase database(m_dir->path());
    HistoryDao& history = database.history();
    QDateTime clock(QDate(2026, 12, 14), QTime(9, 0));
    // The lambda captures by reference, so each assignment in the loop changes the time that the
    // DAO reads.
    history.setClock([&clock] { return clock; });
    QFuture<qint64> last;
    for (int i = 0; i < 60; ++i) {
        // Inserted out of time order: the order is the creation time, not the id.
        clock = QDateTime(QDate(2026, 12, 14), QTime(9, 0)).addSecs((i * 37) % 60);
        last = history.insertRecord(QString::number(i), u"x"_s, u"case.upper"_s, u"U"_s);
    }
    // Waiting for the last insert is enough: its id can be 60 only if the 59 inserts before it
    // have already run.
    QCOMPARE(last.result(), 60);
    const QList<TransformHistoryData> rows = history.recentHistory().result();
    // The default limit is 50 rows, so of the seconds 59 down to 0 the result keeps 59 to 10.
    QCOMPARE(rows.size(), 50);
    QCOMPARE(rows.front().createdAt, u"2026-12-14T09:00:59.000"_s);
    QCOMPARE(rows.back().createdAt, u"2026-12-14T09:00:10.000"_s);
    // The timestamps have a fixed width with the largest unit first, so comparing them as text
    // compares them as times.
    for (qsizetype i = 1; i < rows.size(); ++i)
        QVERIFY(rows[i - 1].createdAt > rows[i].createdAt);
}

void TestDatabase::recordsLengthsInCodeUnits()
{
    AppDatabase database(m_dir->path());
    // An empty result is stored as an empty text, not as NULL.
    database.history().insertRecord(u"😀a"_s, QString(), u"format.reverse"_s, u"Reverse Text"_s);
    // The future of the insert is not awaited; finding the row here relies on the DAO running its
    // operations in the order they were called.
    const QList<TransformHistoryData> rows = database.history().recentHistory(1).result();
    QCOMPARE(rows.size(), 1);
    const TransformHistoryData row = rows.front();
    // The emoji lies outside the Basic Multilingual Plane and takes two UTF-16 units, and the
    // letter takes one: 2 + 1 = 3.
    QCOMPARE(row.inputLength, 3);
    QCOMPARE(row.outputLength, 0);
    QCOMPARE(row.inputText, u"😀a"_s);
}

void TestDatabase::usageEvents()
{
    AppDatabase database(m_dir->path());
    UsageDao& usage = database.usage();
    // The id of 0 is not what ends up in the table. The stored row carries the id that
    // insertEvent() returns, so the test copies it into the event before comparing whole rows.
    UsageEventRow event{0,
                        u"2026-12-14T08:00:00.000Z"_s,
                        u"anthropic"_s,
                        u"claude"_s,
                        120,
                        340,
                        0.0042,
                        u"tone.formal"_s,
                        u"{\"reasoning\":0}"_s};
    usage.insertEvent(event);
    event.timestamp = u"2026-12-14T09:00:00.000Z"_s;
    const qint64 second = usage.insertEvent(event).result();
    const QList<UsageEventRow> rows = usage.allEvents().result();
    QCOMPARE(rows.size(), 2);
    // Events come back newest first, so the front row is the second insert with the 09:00
    // timestamp.
    QCOMPARE(rows.front().timestamp, event.timestamp);
    event.id = second;
    QCOMPARE(rows.front(), event);

    // clearAll() yields the number of rows it deleted.
    QCOMPARE(usage.clearAll().result(), 2);
    QVERIFY(usage.allEvents().result().isEmpty());
    // AUTOINCREMENT: ids are never reused.
    QVERIFY(usage.insertEvent(event).result() > second);
}

void TestDatabase::refusesAFileThatIsNotADatabase()
{
    const QString file = m_dir->filePath(u"quellor_text.db"_s);
    const QByteArray text = "These are my notes, not a database.\n";
    {
        // The block closes the file, which flushes the text to disk before AppDatabase opens it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    {
        AppDatabase database(m_dir->path());
        try {
            // The error is stored in the future and thrown again by waitForFinished(), so the call
            // must stay inside the try block.
            database.history().insertRecord(u"a"_s, u"b"_s, u"c"_s, u"d"_s).waitForFinished();
            QFAIL("inserting into a file that is not a database must fail");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(file), qPrintable(error.message()));
        }
        // Later operations fail the same way; nothing crashes.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, database.usage().allEvents().waitForFinished());
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Byte for byte the same content: a failed open must not overwrite or truncate a user's file.
    QCOMPARE(f.readAll(), text);
}

void TestDatabase::reportsADirectoryItCannotCreate()
{
    // A plain file where a directory should be: the data directory cannot be made.
    const QString blocker = m_dir->filePath(u"blocker"_s);
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    AppDatabase database(blocker + u"/data"_s);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, database.history().recentHistory().waitForFinished());

    // Root ignores the permission bits, so the second case would not fail there. The check stands
    // after the first case, which holds for root too.
    if (::geteuid() == 0)
        QSKIP("directory permissions do not stop root");
    const QString readOnly = m_dir->filePath(u"read-only"_s);
    QVERIFY(QDir().mkpath(readOnly));
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    AppDatabase locked(readOnly);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, locked.history().recentHistory().waitForFinished());
    // Deleting entries from a directory needs its write bit, so it is set again before the
    // temporary directory is cleaned up.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestDatabase::keepsCommittedRowsAfterAKill()
{
    QProcess burst;
    // The helper process writes history rows into the same directory and prints a number per line,
    // which the test takes as the count of rows committed so far.
    burst.start(QStringLiteral(STATE_BURST_EXECUTABLE), {u"history"_s, m_dir->path()});
    QVERIFY(burst.waitForStarted());
    qint64 committed = 0;
    // Ends at 500 rows, or when no output arrives for ten seconds or the helper exits; the check
    // after the loop tells these apart.
    while (committed < 500 && burst.waitForReadyRead(10000)) {
        for (const QByteArray& line : burst.readAll().split('\n')) {
            if (!line.isEmpty())
                committed = line.toLongLong();
        }
    }
    QVERIFY(committed >= 500);
    // On Unix this sends SIGKILL, so the helper gets no chance to close the database or checkpoint
    // the WAL.
    burst.kill();
    burst.waitForFinished();

    const QString file = m_dir->filePath(u"quellor_text.db"_s);
    QCOMPARE(query(file, u"PRAGMA integrity_check"_s), QVariantList{u"ok"_s});
    const QVariantList ids = query(file, u"SELECT id FROM transform_history ORDER BY id"_s);
    // More rows than reported are fine, because the helper may commit again between its last line
    // read here and the kill. Fewer would mean a lost commit.
    QVERIFY(ids.size() >= committed);
    // Ids start at 1 and the list at 0, so an unbroken run puts id n at index n - 1; a gap shifts
    // every later id and fails.
    for (qint64 id = 1; id <= committed; ++id)
        QCOMPARE(ids[id - 1].toLongLong(), id);
    AppDatabase reopened(m_dir->path());
    QCOMPARE(reopened.history().recentHistory(1).result().size(), 1);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
