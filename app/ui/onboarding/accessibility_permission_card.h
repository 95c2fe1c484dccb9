// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui/models/permission_card_content.h"

#include <QFrame>
#include <QFuture>

class AccessibilityService;
class AccessibilityStatusNotifier;
class HotkeyAnswersNotifier;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Spinner;

// Whether the hotkey can capture here: checking, needs access (what is missing and what
// to do, with "Check again") or granted (with any limits the desktop sets). It reads the
// shared status itself, so every copy (welcome, settings, the hotkey's dialog) agrees.
class AccessibilityPermissionCard : public QFrame {
    Q_OBJECT

public:
    // answers: what the desktop bound of our hotkeys, where it says (may be null).
    AccessibilityPermissionCard(AccessibilityStatusNotifier& status, AccessibilityService& service,
                                const HotkeyAnswersNotifier* answers = nullptr,
                                QWidget* parent = nullptr);

    const PermissionCardContent& content() const { return m_content; }
    QPushButton* actionButton() const { return m_action; }

    // Asks the desktop again what it offers.
    QFuture<void> checkAgain();

private:
    void render();

    AccessibilityStatusNotifier& m_status;
    AccessibilityService& m_service;
    const HotkeyAnswersNotifier* m_answers = nullptr;
    PermissionCardContent m_content;
    Spinner* m_spinner = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
    QVBoxLayout* m_findings = nullptr;
    QPushButton* m_action = nullptr;
};
