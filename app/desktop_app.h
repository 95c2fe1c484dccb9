// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/app_settings.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/services/platform/widget_window_control.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AppActions;
class AppController;
class DesktopShortcutBinding;
class FullWindowController;
class FullWindowSidebar;
class MainWindow;
class PaletteController;
class PaletteView;
class PreferencesPresenter;
class PreferencesStore;
class PricingCatalog;
class PricingCatalogSource;
class StateContainer;
class ThemeSwitcher;

// What the host supplies to the desktop app: its channel ends and the desktop facilities
// (not owned), and the window control that fits the desktop (placement, taskbar hints).
struct DesktopHost {
    using WindowControlFactory = std::function<std::unique_ptr<WidgetWindowControl>(QWidget&)>;

    PlatformChannels channels;
    KeystrokeSimulator* keystrokes = nullptr;
    ClipboardSequence* clipboardSequence = nullptr;
    GlobalHotkeyFacility* hotkeys = nullptr;
    // Empty: a plain WidgetWindowControl.
    WindowControlFactory createWindowControl;
    ClipboardAccess* clipboard = nullptr;          // null: Qt's clipboard
    PrimarySelection* primarySelection = nullptr;  // null: capture with a copy chord
    DesktopNotifications* notifications = nullptr; // null: notices go to the log only
    DesktopShortcuts* desktopShortcuts = nullptr;  // null: none to offer
    std::function<bool()> trayAvailable{};         // empty: a tray shows our icon
    std::function<void()> runInBackground{};       // empty: nothing to ask the desktop
};

// The composition root of the desktop program: opens the preferences and the pricing
// catalogue, prepares the hidden window, hands everything to the shared state and starts
// the controller. Lives as long as the process.
class DesktopApp : public QObject {
    Q_OBJECT

public:
    explicit DesktopApp(DesktopHost host, QObject* parent = nullptr);
    ~DesktopApp() override;

    void start();
    // Another start of the program asked for the window.
    void showWindow();
    // `Quellor_Text trigger [--transform ID]`: as the palette's or the transform's hotkey.
    void trigger(const QString& transformId);
    // Opens Settings on the page with this value name (General for one it does not know),
    // once the event loop runs.
    void openSettings(const QString& page);

    StateContainer& state() { return *m_state; }
    AppController& controller() { return *m_controller; }
    AppActions& actions() { return *m_actions; }
    MainWindow& window() { return *m_window; }
    ThemeSwitcher& theme() { return *m_theme; }
    PreferencesPresenter& preferences() { return *m_preferences; }

signals:
    void quitRequested(int status);

private:
    // Every dialog that opens from outside a view goes through the actions.
    void registerDialogs();

    DesktopHost m_host;
    // In dependency order; destroyed in reverse.
    std::unique_ptr<PreferencesStore> m_store;
    std::unique_ptr<PricingCatalog> m_pricing;
    std::unique_ptr<PricingCatalogSource> m_pricingSource;
    std::unique_ptr<ThemeSwitcher> m_theme;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<WidgetWindowControl> m_windowControl;
    DesktopFacilities m_facilities;
    std::unique_ptr<StateContainer> m_state;
    std::unique_ptr<PaletteController> m_palette;
    QPointer<PaletteView> m_paletteView;
    std::unique_ptr<AppActions> m_actions;
    std::unique_ptr<FullWindowSidebar> m_sidebar;
    std::unique_ptr<FullWindowController> m_fullWindow;
    std::unique_ptr<DesktopShortcutBinding> m_shortcutBinding;
    std::unique_ptr<AppController> m_controller;
    std::unique_ptr<PreferencesPresenter> m_preferences;
};
