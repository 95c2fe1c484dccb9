// SPDX-License-Identifier: MIT
#include "app/core/settings/preferences_store.h"

#include "app/core/json/json_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Keeps preferences as text in a memory map that answers reads, and carries each change to an INI
// file on a second thread. write() updates the map, then queues the key, its text (or none, to
// remove it) and a promise; Writer::drain() takes the whole queue, applies it with one sync and
// finishes each promise. The encode and decode overloads turn typed values into text and back. The
// map has no lock, so calls on a store must stay on one thread; the queue is what both threads
// touch, under its mutex.
struct PreferencesStore::Change {
    QString key;
    std::optional<QString> encoded; // none: remove the key
    std::shared_ptr<QPromise<void>> done;
};

// Owns the QSettings that writes the file; runs on the store's own thread. Changes that
// pile up while a write is under way go out together in one write, in their order.
class PreferencesStore::Writer : public QObject {
public:
    explicit Writer(QString filePath)
        : m_filePath(std::move(filePath))
    {
    }

    // Called from the owner's thread; true when the writer must be woken.
    bool enqueue(Change change)
    {
        const QMutexLocker lock(&m_mutex);
        m_queue.push_back(std::move(change));
        // Only the change that finds the queue empty asks for a wake-up: three writes before a
        // drain give sizes 1, 2 and 3, so one drain is posted and takes all three.
        return m_queue.size() == 1;
    }

    void drain()
    {
        std::deque<Change> changes;
        {
            // The lock covers just the swap, so the owner's thread can go on queueing while the
            // file is written.
            const QMutexLocker lock(&m_mutex);
            changes.swap(m_queue);
        }
        // Happens when a flush has already emptied the queue before the posted drain runs.
        if (changes.empty())
            return;
        // The batch shares one result: a failed sync fails the future of each change in it.
        const QString error = apply(changes);
        for (Change& change : changes) {
            if (!error.isEmpty())
                change.done->setException(PreferencesWriteError(error));
            change.done->finish();
        }
    }

private:
    QString apply(const std::deque<Change>& changes)
    {
        // Checked for each batch, so a file deleted while the program runs is created again with
        // owner-only access.
        if (!prepareFile())
            return u"Cannot create the preferences file "_s + m_filePath;
        // Created here rather than in the constructor, so that it belongs to the writer thread.
        if (!m_settings)
            m_settings = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
        for (const Change& change : changes) {
            if (change.encoded)
                m_settings->setValue(change.key, *change.encoded);
            else
                m_settings->remove(change.key);
        }
        // setValue() and remove() change only QSettings' own memory; sync() does the file work, so
        // status() has to be read after it.
        m_settings->sync();
        if (m_settings->status() != QSettings::NoError)
            return u"Cannot write the preferences file "_s + m_filePath;
        // The file is replaced on every write; keep it private to its owner.
        ::chmod(QFile::encodeName(m_filePath).constData(), S_IRUSR | S_IWUSR);
        return QString();
    }

    // Creates the file owner-only before QSettings first writes it.
    bool prepareFile()
    {
        if (QFileInfo::exists(m_filePath))
            return true;
        if (!QDir().mkpath(QFileInfo(m_filePath).path()))
            return false;
        // Without O_TRUNC, a file that appears after the check above keeps its contents.
        const int fd = ::open(QFile::encodeName(m_filePath).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

    QString m_filePath;
    std::unique_ptr<QSettings> m_settings;
    QMutex m_mutex;
    std::deque<Change> m_queue;
};

PreferencesStore::PreferencesStore(QString filePath)
    : m_filePath(std::move(filePath))
{
    {
        const QSettings settings(m_filePath, QSettings::IniFormat);
        for (const QString& key : settings.allKeys()) {
            // Values are written as text; anything else was edited by hand into another
            // shape and counts as absent.
            const QVariant value = settings.value(key);
            // An unquoted a, b in the file, for example, is read by QSettings as a string list and
            // is skipped.
            if (value.typeId() == QMetaType::QString)
                m_values.insert(key, value.toString());
        }
    }
    // Narrows the mode of an existing file at load, even if nothing is ever written.
    if (QFileInfo(m_filePath).isFile())
        ::chmod(QFile::encodeName(m_filePath).constData(), S_IRUSR | S_IWUSR);
}

PreferencesStore::~PreferencesStore()
{
    if (!m_thread)
        return;
    // Must come before quit(), which could end the event loop with changes still queued.
    flush();
    m_thread->quit();
    m_thread->wait();
}

PreferencesStore::Writer* PreferencesStore::writer()
{
    // Started at the first write: reading the settings at start-up needs no thread.
    if (!m_thread) {
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(u"preferences writer"_s);
        // No parent: Qt refuses to move an object that has one to another thread.
        m_writer = new Writer(m_filePath);
        m_writer->moveToThread(m_thread.get());
        // Deletes the writer, and the QSettings it owns, on their own thread as it ends.
        QObject::connect(m_thread.get(), &QThread::finished, m_writer, &QObject::deleteLater);
        m_thread->start();
    }
    return m_writer;
}

QString PreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/halvark/quellor-text.conf"_s;
}

bool PreferencesStore::contains(QStringView key) const
{
    // Tells only that text is stored; unlike holdsValid(), it is true even if the text does not
    // decode.
    return m_values.contains(key.toString());
}

QFuture<void> PreferencesStore::write(const QString& key, std::optional<QString> encoded)
{
    if (encoded)
        m_values.insert(key, *encoded);
    else
        m_values.remove(key);
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start(); // waiting on the future then blocks until the write is done
    // writer() has to run first, because it sets the m_writer that the lambda captures.
    if (writer()->enqueue({key, std::move(encoded), done}))
        QMetaObject::invokeMethod(
            m_writer, [writer = m_writer] { writer->drain(); }, Qt::QueuedConnection);
    return future;
}

void PreferencesStore::flush()
{
    // No thread means that nothing has been written yet. Never call this on the writer thread: the
    // blocking call below would wait for itself.
    if (!m_thread)
        return;
    // A blocking no-op call on the writer's thread returns after every queued drain.
    QMetaObject::invokeMethod(
        m_writer, [writer = m_writer] { writer->drain(); }, Qt::BlockingQueuedConnection);
}

QString PreferencesStore::encode(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

QString PreferencesStore::encode(qint64 value)
{
    return QString::number(value);
}

QString PreferencesStore::encode(double value)
{
    QString text;
    json::appendDouble(text, value);
    return text;
}

QString PreferencesStore::encode(const QString& value)
{
    return value;
}

QString PreferencesStore::encode(const QStringList& value)
{
    // JSON keeps the bounds of elements that contain commas or quotes: the single element a,b
    // becomes ["a,b"].
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact));
}

QString PreferencesStore::encode(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

QString PreferencesStore::encode(const std::optional<qint64>& value)
{
    return QString::number(value.value_or(0));
}

bool PreferencesStore::decode(const QString& text, bool& out)
{
    // Only the exact forms encode() produces are accepted; "True" or "1" counts as unreadable.
    if (text != u"true" && text != u"false")
        return false;
    out = text == u"true";
    return true;
}

bool PreferencesStore::decode(const QString& text, qint64& out)
{
    bool ok = false;
    out = text.toLongLong(&ok);
    return ok;
}

bool PreferencesStore::decode(const QString& text, double& out)
{
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}

bool PreferencesStore::decode(const QString& text, QString& out)
{
    out = text;
    return true;
}

bool PreferencesStore::decode(const QString& text, QStringList& out)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray())
        return false;
    out.clear();
    for (const QJsonValue& element : document.array()) {
        // One element of another type rejects the whole list. By then `out` may be partly filled,
        // so callers must use it only on true.
        if (!element.isString())
            return false;
        out.append(element.toString());
    }
    return true;
}

bool PreferencesStore::decode(const QString& text, std::optional<QString>& out)
{
    out = text;
    return true;
}

bool PreferencesStore::decode(const QString& text, std::optional<qint64>& out)
{
    // Parsed into a local first, so `out` stays as it was when the text is no number.
    qint64 value = 0;
    if (!decode(text, value))
        return false;
    out = value;
    return true;
}
