// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/capture_access.h"

#include <QFuture>
#include <QObject>

class MethodChannel;

// Whether the desktop lets us read the selection and paste results back (on X11: the
// XTest and XFixes extensions and a window manager that reports the active window).
// Expected platform failures answer false; nothing throws for them.
class AccessibilityService : public QObject {
    Q_OBJECT

public:
    explicit AccessibilityService(MethodChannel& channel, QObject* parent = nullptr);

    QFuture<bool> isTrusted();
    QFuture<bool> requestAccess();
    QFuture<void> openSettings();
    // What the desktop offers, probed anew. Fails (with the channel's error) when the host
    // cannot say: the caller shows that as "needs access".
    QFuture<CaptureAccess> captureAccess();

private:
    QFuture<bool> askBool(const QString& method);

    MethodChannel& m_channel;
};
