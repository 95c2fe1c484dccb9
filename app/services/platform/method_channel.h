// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/message_exception.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

// How a call over a channel can fail: the other side answered with an error, it does not
// know the method, or nobody answers on that side yet.
class ChannelException : public MessageException<ChannelException> {
public:
    enum class Kind { error, notImplemented, noHandler };

    ChannelException(Kind kind, QString code, QString message, QVariant details = {})
        : MessageException(message, code + QStringLiteral(": ") + message)
        , m_kind(kind)
        , m_code(std::move(code))
        , m_details(std::move(details))
    {
    }

    static ChannelException error(QString code, QString message, QVariant details = {})
    {
        return {Kind::error, std::move(code), std::move(message), std::move(details)};
    }
    static ChannelException notImplemented(const QString& method)
    {
        return {Kind::notImplemented, QStringLiteral("not_implemented"),
                QStringLiteral("No implementation for method ") + method};
    }

    Kind kind() const { return m_kind; }
    const QString& code() const { return m_code; }
    const QVariant& details() const { return m_details; }
    // "code: message", as the log lines show it.
    QString describe() const { return m_code + QStringLiteral(": ") + message(); }

private:
    Kind m_kind;
    QString m_code;
    QVariant m_details;
};

// One end of a named in-process method channel between the host and the library. Only
// plain values cross: null, bool, integers, doubles, strings, lists and string-keyed maps.
// A handler answers with a future that carries the result or a ChannelException.
// Answers always arrive from the event loop, never inside invokeMethod.
class MethodChannel : public QObject {
    Q_OBJECT

public:
    using Handler =
        std::function<QFuture<QVariant>(const QString& method, const QVariant& arguments)>;

    // Two connected ends: calls made on one are answered by the other's handler.
    static std::pair<MethodChannel*, MethodChannel*> createPair(const QString& name,
                                                                QObject* parent = nullptr);

    const QString& name() const { return m_name; }

    // Answers the calls that arrive at this end; an empty handler removes it.
    void setMethodCallHandler(Handler handler) { m_handler = std::move(handler); }
    QFuture<QVariant> invokeMethod(const QString& method, const QVariant& arguments = {});

    // Handler helpers.
    static QFuture<QVariant> answer(const QVariant& value = {});
    static QFuture<QVariant> answerError(const ChannelException& error);

private:
    explicit MethodChannel(QString name, QObject* parent);

    QFuture<QVariant> handle(const QString& method, const QVariant& arguments);

    QString m_name;
    Handler m_handler;
    QPointer<MethodChannel> m_peer;
};

// The library's ends of the four channels the host serves.
struct PlatformChannels {
    MethodChannel* app = nullptr;           // "quellor_text/app"
    MethodChannel* accessibility = nullptr; // "quellor_text/accessibility"
    MethodChannel* startup = nullptr;       // "quellor_text/startup"
    MethodChannel* menu = nullptr;          // "quellor_text/menu"
};

namespace channel_names {
inline const QString app = QStringLiteral("quellor_text/app");
inline const QString accessibility = QStringLiteral("quellor_text/accessibility");
inline const QString startup = QStringLiteral("quellor_text/startup");
inline const QString menu = QStringLiteral("quellor_text/menu");
} // namespace channel_names
