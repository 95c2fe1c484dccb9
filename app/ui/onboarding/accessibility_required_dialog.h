// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui/components/alert_dialog.h"

#include <QFuture>
#include <QVariant>

class AccessibilityPermissionCard;
class StateContainer;

// Shown when the hotkey is pressed where capture cannot work: what is missing (the
// permission card) and that the hotkey works once it is there. It closes itself as soon
// as the desktop offers what capture needs; it never captures anything itself.
class AccessibilityRequiredDialog : public AlertDialog {
    Q_OBJECT

public:
    static constexpr int kContentWidth = 420;

    explicit AccessibilityRequiredDialog(StateContainer& state, QWidget* parent = nullptr);

    AccessibilityPermissionCard* permissionCard() const { return m_card; }

private:
    AccessibilityPermissionCard* m_card = nullptr;
};

QFuture<QVariant> showAccessibilityRequiredDialog(QWidget* window, StateContainer& state);
