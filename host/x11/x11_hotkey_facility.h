// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/global_hotkey_facility.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <xcb/xcb.h>

class X11Keymap;

// Global hotkeys through passive key grabs on the root window of Qt's X connection. The
// key presses arrive through Qt's event queue, where this filter picks them out.
class X11HotkeyFacility final : public QObject,
                                public GlobalHotkeyFacility,
                                public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Installs itself as a native event filter of the application; needs the xcb platform
    // (without it every registration fails with a message saying so).
    explicit X11HotkeyFacility(QObject* parent = nullptr);
    // Releases every grab.
    ~X11HotkeyFacility() override;

    using GlobalHotkeyFacility::registerHotkey;
    QFuture<void> registerHotkey(const KeyChord& chord, std::function<void()> onPressed) override;
    QFuture<void> unregisterHotkey(const KeyChord& chord) override;
    QFuture<void> probeHotkey(const KeyChord& chord) override;

    // The server time of the last hotkey press, XCB_CURRENT_TIME (0) before the first one.
    // Window managers honour an activation request that carries a real user time.
    std::uint32_t lastPressTime() const { return m_lastPressTime; }

    // "Ctrl+Shift+,": the chord in words for messages; a physical key reads as the current
    // layout prints it.
    static QString describe(const KeyChord& chord);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // What the server sees of a chord: a key and the modifiers that must be down.
    struct Grab {
        xcb_keycode_t keycode = 0; // 0 while the layout has no such key
        std::uint16_t modifiers = 0;
        // Lock modifiers (Caps, Num, Scroll Lock) the chord ignores; grabbed in every
        // combination so the chord works whatever lock is on.
        std::uint16_t ignoredLocks = 0;
        friend bool operator==(const Grab&, const Grab&) = default;
    };
    struct Registration {
        quint64 id = 0;
        KeyChord chord;
        std::function<void()> onPressed;
        Grab grab;
    };
    // Auto-repeat shows up as more presses (detectable auto-repeat, which Qt turns on) or as
    // release/press pairs with one timestamp (without it); a held chord fires once.
    struct KeyState {
        bool down = false;
        xcb_timestamp_t lastEvent = 0;
        xcb_timestamp_t lastRelease = 0;
    };

    // The grab for the chord in this keymap, or an error message.
    Grab resolve(const KeyChord& chord, const X11Keymap& keymap, QString* error) const;
    // The grab registerHotkey would make, or the message it would fail with.
    Grab prepare(const KeyChord& chord, QString* error);
    // An empty string on success; on failure nothing of the grab stays behind.
    QString grab(const Grab& grab, const QString& description);
    void ungrab(const Grab& grab);
    void regrabAll();
    void keyPressed(const xcb_key_press_event_t* event);
    void keyReleased(const xcb_key_release_event_t* event);
    Registration* findChord(const KeyChord& chord);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    // The first event code of XKB, whose map notifications replace MappingNotify for XKB
    // clients such as Qt; 0 without XKB.
    std::uint8_t m_xkbEventBase = 0;
    QList<Registration> m_registrations;
    quint64 m_nextId = 1;
    QHash<xcb_keycode_t, KeyState> m_keyStates;
    std::uint32_t m_lastPressTime = XCB_CURRENT_TIME;
    // One regrab for a burst of mapping notifications (a layout switch sends several).
    QTimer m_regrabTimer;
};
