// SPDX-License-Identifier: MIT
#pragma once

#include "app/app_controller.h"
#include "app/desktop_app.h"
#include "app/providers/state_container.h"
#include "app/services/platform/hotkey_service.h"
#include "app/ui/shell/main_window.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_host.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

// The desktop program as its composition root builds it (window, palette, full window,
// controller, theme), over preferences and a database in a temporary home, with only the
// host's side faked: its channels, the hotkeys, the synthetic keys and the clipboard
// counter. Views are found by their object names, as a user finds them by sight.
class RunningApp {
public:
    RunningApp()
        : m_host(&m_channelOwner)
    {
        hotkeys.describe = describeChord;
        // Everything the program keeps goes to the temporary home; nothing reaches out.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
        qputenv("QUELLOR_PRICING_FEED_URL", "http://127.0.0.1:9/api.json");
        qputenv("QUELLOR_BUNDLED_ICONS", "1");
        m_app = std::make_unique<DesktopApp>(
            DesktopHost{m_host.library, &keys, &sequence, &hotkeys, {}});
        m_app->start();
        // The first showing runs once the event loop does.
        QSignalSpy shown(&m_app->controller(), &AppController::firstShowDone);
        m_started = shown.wait(5000) || shown.count() > 0;
    }

    ~RunningApp() { m_app.reset(); }

    bool started() const { return m_started; }
    DesktopApp& app() { return *m_app; }
    StateContainer& state() { return m_app->state(); }
    MainWindow& window() { return m_app->window(); }
    FakeHost& host() { return m_host; }

    template <typename T = QWidget>
    T* find(const QString& objectName)
    {
        return m_app->window().findChild<T*>(objectName);
    }

    // The editor holds `text` selected; the next copy puts it on the clipboard.
    void select(const QString& text)
    {
        keys.onCopy = [text] {
            if (!text.isEmpty())
                QGuiApplication::clipboard()->setText(text);
        };
    }

    // Waits for the window to be shown and makes it the active window, as the window
    // manager does. The offscreen platform keeps its focus window across the hide and show
    // of a form change and so never tells the widgets that the window is active again.
    void activate()
    {
        QWidget& window = m_app->window();
        QTRY_VERIFY(window.isVisible());
        if (QApplication::activeWindow() != &window)
            QApplication::setActiveWindow(&window);
        QTRY_VERIFY(window.isActiveWindow());
    }

    // The global hotkey, as the desktop reports it.
    void pressHotkey() { hotkeys.press(QStringLiteral("Ctrl+Shift+,")); }

private:
    QTemporaryDir m_home;
    QObject m_channelOwner;
    FakeHost m_host;

public:
    ScriptedKeystrokes keys;
    CountingClipboardSequence sequence;
    FakeHotkeyFacility hotkeys;

private:
    std::unique_ptr<DesktopApp> m_app;
    bool m_started = false;
};
