// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/tray_menu.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

struct TrayHandlers {
    std::function<void()> onOpen;
    std::function<void()> onSettings;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onDocumentation;
    std::function<void()> onWelcome;
    std::function<void()> onAbout;
    std::function<void()> onQuit;
    std::function<void()> onUpdateAvailable;
    std::function<void(bool)> onLaunchAtLoginChanged;
};

// The status item in the desktop's tray: icon, tooltip and menu. Clicks go to the
// handlers by the entry's key; the check mark follows what the controller relays.
class TrayService : public QObject {
    Q_OBJECT

public:
    TrayService(TrayHandlers handlers, bool showUpdateItems, bool launchAtLoginSupported,
                bool launchAtLoginChecked, QObject* parent = nullptr);
    ~TrayService() override;

    void init();
    void setAvailableUpdate(const std::optional<QString>& version);
    void setLaunchAtLoginChecked(bool checked);
    void dispose();

    const TrayMenuState& state() const { return m_state; }
    QMenu* menu() const { return m_menu.get(); }
    QSystemTrayIcon* icon() const { return m_icon.get(); }
    int menuBuilds() const { return m_menuBuilds; }

    // Dispatches a click on the entry with this key (what the menu's actions call).
    void activate(const QString& key);

private:
    void setMenu();

    TrayHandlers m_handlers;
    TrayMenuState m_state;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    int m_menuBuilds = 0;
};
