// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCallWatcher;
class QDBusVariant;

// The desktop's light or dark preference, from the XDG Settings portal
// (org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light), read once
// and then followed through the portal's SettingChanged signal while the program runs.
// Without a portal, or without a preference, prefersDark() is none and the caller keeps
// to the desktop palette it read at start. Every call is asynchronous.
class DesktopColorScheme : public QObject {
    Q_OBJECT

public:
    enum class Preference { none, dark, light };

    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* kNamespace = "org.freedesktop.appearance";
    static constexpr const char* kKey = "color-scheme";

    explicit DesktopColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);

    // Subscribes to changes and asks for the current value; `answered` follows once.
    void start();

    Preference preference() const { return m_preference; }
    std::optional<bool> prefersDark() const;
    // Whether the first read has ended, with a value or without a portal.
    bool hasAnswered() const { return m_answered; }

    // The portal's value as a preference; anything unknown counts as none.
    static Preference fromPortalValue(uint value);

signals:
    // The first read ended (whatever it found).
    void answered();
    // The preference changed after the first read, or the first read found one.
    void changed();

private slots:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& method);
    void onReadFinished(QDBusPendingCallWatcher* call, const QString& method);
    void take(const QVariant& value);
    void finishFirstRead();

    QDBusConnection m_bus;
    Preference m_preference = Preference::none;
    bool m_answered = false;
};
