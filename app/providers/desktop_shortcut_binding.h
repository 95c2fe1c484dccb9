// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/desktop_shortcuts.h"

#include <QObject>
#include <QTimer>

#include <optional>

class AppSettingsNotifier;
class TransformHotkeysNotifier;

// Our hotkeys in the desktop's own keyboard shortcuts, where no portal binds them: what is
// bound, binding and removing them on the user's word, and keeping them in step with the
// settings once bound (a removed hotkey goes from the desktop too). Also the "press it
// now" check that the desktop's shortcut reaches the program.
class DesktopShortcutBinding : public QObject {
    Q_OBJECT

public:
    // How long "press it now" waits for the press.
    static constexpr int kCheckTimeoutMs = 20000;

    struct Row {
        DesktopShortcut shortcut;
        QString desktopChord; // the desktop's own form
        bool bound = false;   // bound with this chord
    };
    enum class Check { idle, waiting, works, timedOut };

    DesktopShortcutBinding(DesktopShortcuts& desktop, AppSettingsNotifier& settings,
                           TransformHotkeysNotifier& transformHotkeys, QObject* parent = nullptr);

    const DesktopShortcuts& desktop() const { return m_desktop; }
    // Our hotkeys as the settings have them, each with how the desktop holds it.
    QList<Row> rows() const;
    // Any of ours bound in the desktop.
    bool isBound() const;
    QStringList configLines() const;
    // The reason when the desktop refused.
    std::optional<QString> bind();
    std::optional<QString> unbind();
    std::optional<QString> lastError() const { return m_error; }

    // "Press it now": waits for the next press of any of our hotkeys.
    void startCheck(int timeoutMs = kCheckTimeoutMs);
    Check check() const { return m_check; }
    // A hotkey press arrived; true when it only answered a waiting check.
    bool takePress();

signals:
    void changed();

private:
    QList<DesktopShortcut> wanted() const;
    void follow();

    DesktopShortcuts& m_desktop;
    AppSettingsNotifier& m_settings;
    TransformHotkeysNotifier& m_transformHotkeys;
    std::optional<QString> m_error;
    Check m_check = Check::idle;
    QTimer m_checkTimer;
};
