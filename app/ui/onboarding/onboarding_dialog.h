// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/settings/button_dialog.h"

#include <QFuture>
#include <QVariant>

class AccessibilityPermissionCard;
class AppActions;
class DesktopShortcutBinding;
class HotkeyHero;
class QPushButton;
class QScrollArea;
class QToolButton;
class StateContainer;

// The welcome: the hotkey, whether it can work here, what the two kinds of transforms are
// and where to set things up. Closing it by any way completes it; the actions then record
// onboarding as done.
class OnboardingDialog : public ButtonDialog {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 600;
    static constexpr int kMaxHeight = 660;
    static constexpr int kSideMargin = 24;
    static constexpr int kTopBottomMargin = 16;

    // With a binding, the welcome offers to add the hotkeys to the desktop's own shortcuts.
    OnboardingDialog(StateContainer& state, AppActions& actions, QWidget* parent = nullptr,
                     DesktopShortcutBinding* shortcutBinding = nullptr);

    // At most 600 × 660, and 24 px inside the window's sides, 16 inside its top and bottom.
    void fitTo(QSize windowSize);

    HotkeyHero* hero() const { return m_hero; }
    AccessibilityPermissionCard* permissionCard() const { return m_card; }
    QToolButton* closeButton() const { return m_close; }
    QPushButton* documentationButton() const { return m_documentation; }
    QPushButton* getStartedButton() const { return m_getStarted; }

private:
    HotkeyHero* m_hero = nullptr;
    AccessibilityPermissionCard* m_card = nullptr;
    QScrollArea* m_body = nullptr;
    QToolButton* m_close = nullptr;
    QPushButton* m_documentation = nullptr;
    QPushButton* m_getStarted = nullptr;
};

// Shows the welcome over the window; completes when it closes.
QFuture<QVariant> showOnboardingDialog(QWidget* window, StateContainer& state, AppActions& actions,
                                       DesktopShortcutBinding* shortcutBinding = nullptr);
