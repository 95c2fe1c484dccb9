// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The desktop portal answers most calls through a Request object that later sends one
// Response. This makes such a call and completes with the response.
namespace portal {

inline constexpr char kService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPath[] = "/org/freedesktop/portal/desktop";

struct Response {
    enum Code : uint { success = 0, cancelled = 1, failed = 2 };
    uint code = failed;
    QVariantMap results;
    QString error; // the D-Bus error when the call itself failed
    bool ok() const { return code == success; }
};

// Calls interface.method(arguments..., options) with a fresh handle_token in the options.
// Never fails: a refused call, a vanished portal or an error answer completes with
// `failed`; the user's cancel with `cancelled`.
QFuture<Response> request(const QDBusConnection& bus, const QString& interface,
                          const QString& method, QVariantList arguments, QVariantMap options,
                          QObject* context);

// A token for handle_token and session_handle_token: unique in this process.
QString newToken();

// Whether the portal service offers the interface (it answers its "version" property).
bool offers(const QDBusConnection& bus, const QString& interface, uint* version = nullptr);

} // namespace portal

// One pending request: waits for the Response signal, or for the portal to vanish.
class PortalRequestWatch : public QObject {
    Q_OBJECT

public:
    PortalRequestWatch(const QDBusConnection& bus, QString path, QObject* parent);
    void follow(const QString& path);

signals:
    void answered(const portal::Response& response);

private slots:
    void onResponse(uint code, const QVariantMap& results);

private:
    QDBusConnection m_bus;
    QString m_path;
    bool m_done = false;

    friend QFuture<portal::Response> portal::request(const QDBusConnection&, const QString&,
                                                     const QString&, QVariantList, QVariantMap,
                                                     QObject*);
    void finish(portal::Response response);
};
