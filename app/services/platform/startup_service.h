// SPDX-License-Identifier: MIT
#pragma once

#include <QFuture>
#include <QObject>

class MethodChannel;

// Launch at login, served by the host. Every failure answers false or is logged; nothing
// throws.
class StartupService : public QObject {
    Q_OBJECT

public:
    explicit StartupService(MethodChannel& channel, QObject* parent = nullptr);

    QFuture<bool> isSupported();
    QFuture<bool> isEnabled();
    QFuture<bool> wasLaunchedAtLogin();
    QFuture<void> setEnabled(bool enabled);

private:
    QFuture<bool> invokeBool(const QString& method);

    MethodChannel& m_channel;
};
