// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

// Desktop notifications: what the user must know when the program cannot act for them,
// such as a result left on the clipboard.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;

    // Shows the summary; false when no notification service answers (then it is logged).
    // With an action label the notification offers that button; onAction runs when the
    // user chooses it.
    virtual bool notify(const QString& summary, const QString& body = {},
                        const QString& actionLabel = {}, std::function<void()> onAction = {}) = 0;
};
