// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

#include <utility>

// A failure that carries a message for the user and can travel through a QFuture: each
// exception type derives from MessageException<Itself>, so raise() and clone() keep the
// type. what() holds the message in UTF-8, or a longer description where one is given.
template <typename Derived>
class MessageException : public QException {
public:
    explicit MessageException(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {
    }
    MessageException(QString message, const QString& description)
        : m_message(std::move(message))
        , m_what(description.toUtf8())
    {
    }

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }
    void raise() const override { throw static_cast<const Derived&>(*this); }
    QException* clone() const override { return new Derived(static_cast<const Derived&>(*this)); }

private:
    QString m_message;
    QByteArray m_what;
};
