// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

// A database operation failed (the file could not be opened or migrated, or a statement
// failed). Reaches the caller through the operation's future.
class DatabaseError : public QException {
public:
    explicit DatabaseError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {
    }

    const QString& message() const { return m_message; }
    void raise() const override { throw *this; }
    DatabaseError* clone() const override { return new DatabaseError(*this); }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};
