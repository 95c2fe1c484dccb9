// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/capture_access.h"
#include "app/services/platform/method_channel.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

class FrontWindow;
class XdgAutostart;

// The host's side of the four channels: the active window, the capabilities capture
// needs, launch at login, and the About panel.
class HostChannels : public QObject {
    Q_OBJECT

public:
    struct Services {
        FrontWindow* frontWindow = nullptr;
        std::function<bool()> trusted;                // capture and paste-back can work here
        std::function<void()> explainMissing;         // logs what is missing
        std::function<CaptureAccess()> captureAccess; // what is missing, probed now
        XdgAutostart* autostart = nullptr;
        bool launchedAtLogin = false;
        std::function<bool(const QUrl&)> openUrl;
    };

    explicit HostChannels(Services services, QObject* parent = nullptr);
    ~HostChannels() override;

    // The library's ends.
    PlatformChannels libraryEnds() const { return m_library; }
    // The host's end of the menu channel, for calls into the library.
    MethodChannel* menu() const { return m_hostMenu; }

    QMessageBox* aboutPanel() const { return m_about; }

private:
    QFuture<QVariant> handleApp(const QString& method);
    QFuture<QVariant> handleAccessibility(const QString& method);
    QFuture<QVariant> handleStartup(const QString& method, const QVariant& arguments);
    QFuture<QVariant> handleMenu(const QString& method);
    void showAboutPanel();

    Services m_services;
    PlatformChannels m_library;
    MethodChannel* m_hostMenu = nullptr;
    QPointer<QMessageBox> m_about;
};
