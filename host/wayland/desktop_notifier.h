// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QString>

// A desktop notification (org.freedesktop.Notifications): what the user must know when the
// program cannot act for them, such as a result left on the clipboard.
class DesktopNotifier {
public:
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());

    // Shows the summary; false when no notification service answers (then it is logged).
    bool notify(const QString& summary, const QString& body = {});

private:
    QDBusConnection m_bus;
};
