// SPDX-License-Identifier: MIT
#pragma once

#include "app/providers/async_value.h"
#include "app/providers/state_holder.h"
#include "app/services/platform/capture_access.h"

#include <QFuture>

class AccessibilityService;
class StartupService;

// Whether capture and paste-back can work, and what the desktop lacks for them; read when
// the window gains the focus, when a hotkey press finds them unavailable and when the user
// asks to check again. Loads at creation.
class AccessibilityStatusNotifier : public ValueHolder<AsyncValue<CaptureAccess>> {
public:
    explicit AccessibilityStatusNotifier(AccessibilityService& service);
    QFuture<void> refresh();
    // Loading: none; a failed read counts as not working.
    std::optional<bool> captureWorks() const;

private:
    AccessibilityService& m_service;
};

// Whether launch at login is on, always as the host really has it.
class StartupEnabledNotifier : public ValueHolder<AsyncValue<bool>> {
public:
    explicit StartupEnabledNotifier(StartupService& service);
    QFuture<void> refresh();
    // Changes it, then shows the real state (also after a failed change).
    QFuture<void> setEnabled(bool enabled);

private:
    StartupService& m_service;
};

// Whether launch at login is possible here; read once.
class StartupSupportedHolder : public ValueHolder<AsyncValue<bool>> {
public:
    explicit StartupSupportedHolder(StartupService& service);
};
