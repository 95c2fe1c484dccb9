// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/message_exception.h"
#include "app/core/settings/preference_keys.h"

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QThread>

#include <deque>
#include <memory>
#include <optional>

class QSettings;

// A write to the preferences file failed; the in-memory value keeps the new state.
class PreferencesWriteError : public MessageException<PreferencesWriteError> {
public:
    using MessageException::MessageException;
};

// The key-value preferences: loaded once into memory, read from memory, written key by
// key on a writer thread in call order. On disk it is an INI file (QSettings) that only
// its owner may read (mode 0600); each value is kept as text in the form of its type,
// and a value that does not read as its key's type counts as absent.
class PreferencesStore {
public:
    // Loads the file (a missing file is an empty store).
    explicit PreferencesStore(QString filePath);
    ~PreferencesStore();

    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // $XDG_CONFIG_HOME/halvark/quellor-text.conf
    static QString defaultFilePath();

    const QString& filePath() const { return m_filePath; }

    bool contains(QStringView key) const;

    // The stored value, or the key's default when absent or unreadable.
    template <typename T>
    T value(const PreferenceKey<T>& key) const
    {
        const auto found = m_values.constFind(key.name.toString());
        if (found == m_values.constEnd())
            return key.defaultValue;
        T decoded;
        return decode(*found, decoded) ? decoded : key.defaultValue;
    }

    // Whether the stored text reads as the key's type.
    template <typename T>
    bool holdsValid(const PreferenceKey<T>& key) const
    {
        const auto found = m_values.constFind(key.name.toString());
        T decoded;
        return found != m_values.constEnd() && decode(*found, decoded);
    }

    // The memory copy changes at once; the future completes when the file is written.
    template <typename T>
    QFuture<void> set(const PreferenceKey<T>& key, const T& value)
    {
        return write(key.name.toString(), encode(value));
    }

    template <typename T>
    QFuture<void> remove(const PreferenceKey<T>& key)
    {
        return write(key.name.toString(), std::nullopt);
    }

    // Waits until every write issued so far has reached the file.
    void flush();

private:
    struct Change;
    class Writer;

    QFuture<void> write(const QString& key, std::optional<QString> encoded);
    Writer* writer();

    static QString encode(bool value);
    static QString encode(qint64 value);
    static QString encode(double value);
    static QString encode(const QString& value);
    static QString encode(const QStringList& value);
    static QString encode(const std::optional<QString>& value);
    static QString encode(const std::optional<qint64>& value);
    static bool decode(const QString& text, bool& out);
    static bool decode(const QString& text, qint64& out);
    static bool decode(const QString& text, double& out);
    static bool decode(const QString& text, QString& out);
    static bool decode(const QString& text, QStringList& out);
    static bool decode(const QString& text, std::optional<QString>& out);
    static bool decode(const QString& text, std::optional<qint64>& out);

    QString m_filePath;
    QHash<QString, QString> m_values;
    std::unique_ptr<QThread> m_thread;
    Writer* m_writer = nullptr; // lives in m_thread
};
