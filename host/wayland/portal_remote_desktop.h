// SPDX-License-Identifier: MIT
#pragma once

#include "host/wayland/portal_request.h"

#include <QDBusConnection>
#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

// Ctrl+V through the desktop portal's RemoteDesktop interface (GNOME, KDE): a keyboard-only
// session the user allows once; the portal's restore token, kept in the settings, lets
// later runs start it again without asking. A refusal is remembered for the run, so the
// user is not asked at every paste.
class PortalRemoteDesktop final : public QObject {
    Q_OBJECT

public:
    // Where the restore token is kept between runs.
    struct TokenStore {
        std::function<QString()> load;
        std::function<void(const QString&)> save;
    };

    explicit PortalRemoteDesktop(TokenStore tokens,
                                 QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);
    ~PortalRemoteDesktop() override;

    // The portal offers a keyboard.
    bool isAvailable() const { return m_available; }
    // A session is running (keys can be sent at once).
    bool isStarted() const { return !m_session.isEmpty() && m_started; }
    // The user turned the request down during this run.
    bool wasRefused() const { return m_refused; }

    // Starts the session if needed (the desktop may ask the user) and answers whether keys
    // can be sent.
    QFuture<bool> ensureStarted();
    // Presses and releases Control+V (Control+Shift+V for a terminal); false when no
    // session runs.
    bool sendPaste(bool withShift = false);

private slots:
    void onSessionClosed(const QVariantMap& details);

private:
    void forgetSession(const QString& why);
    bool notifyKeysym(int keysym, bool pressed);

    TokenStore m_tokens;
    QDBusConnection m_bus;
    bool m_available = false;
    bool m_refused = false;
    bool m_started = false;
    QString m_session;
    std::optional<QFuture<bool>> m_starting;
};
