// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <functional>

class AccessibilityStatusNotifier;
class AppSettingsNotifier;
class QComboBox;
class QVBoxLayout;
class SegmentedButton;
class StartupEnabledNotifier;
class StartupSupportedHolder;
class ToggleSwitch;

// The General page: appearance, clipboard, the palette's position, vim mode, launch at
// login (where the desktop supports it), update checks (direct downloads only) and the
// capture permission card. Every control reads the settings and writes each change at once.
class GeneralSettingsView : public QWidget {
    Q_OBJECT

public:
    struct Sources {
        AppSettingsNotifier& settings;
        StartupSupportedHolder& startupSupported;
        StartupEnabledNotifier& startupEnabled;
        AccessibilityStatusNotifier& accessibility;
        // Whether updates come from us (the "direct" channel); packages update otherwise.
        bool directUpdates = false;
        // The permission card; a plain status card of capture when none is given.
        std::function<QWidget*()> permissionCard;
    };

    explicit GeneralSettingsView(Sources sources, QWidget* parent = nullptr);

    SegmentedButton* themeSelector() const { return m_theme; }
    ToggleSwitch* autoPasteSwitch() const { return m_autoPaste; }
    ToggleSwitch* alwaysCopySwitch() const { return m_alwaysCopy; }
    QComboBox* positionMenu() const { return m_position; }
    ToggleSwitch* vimModeSwitch() const { return m_vimMode; }
    ToggleSwitch* launchAtLoginSwitch() const { return m_launchAtLogin; }
    ToggleSwitch* updatesSwitch() const { return m_updates; }
    QWidget* startupSection() const { return m_startupSection; }
    QWidget* updatesSection() const { return m_updatesSection; }

private:
    void render();

    Sources m_sources;
    SegmentedButton* m_theme = nullptr;
    ToggleSwitch* m_autoPaste = nullptr;
    ToggleSwitch* m_alwaysCopy = nullptr;
    QComboBox* m_position = nullptr;
    ToggleSwitch* m_vimMode = nullptr;
    ToggleSwitch* m_launchAtLogin = nullptr;
    ToggleSwitch* m_updates = nullptr;
    QWidget* m_startupSection = nullptr;
    QWidget* m_updatesSection = nullptr;
};

// What capture needs on this desktop, in the three states of the accessibility state:
// checking, missing (with a button that checks again) and ready.
class CaptureStatusCard : public QWidget {
    Q_OBJECT

public:
    explicit CaptureStatusCard(AccessibilityStatusNotifier& status, QWidget* parent = nullptr);

private:
    void render();

    AccessibilityStatusNotifier& m_status;
    QVBoxLayout* m_layout = nullptr;
};
