// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/keystroke_simulator.h"
#include "host/x11/x11_modifier_watch.h"

#include <QObject>
#include <QStringList>

#include <optional>
#include <xcb/xcb.h>

class X11ActiveWindow;

// Copy and paste chords sent through XTest, as if typed on the keyboard: Ctrl+C / Ctrl+V,
// or Ctrl+Shift+C / Ctrl+Shift+V in terminals, where Ctrl+C interrupts the running program.
class XTestKeystrokeSimulator final : public QObject, public KeystrokeSimulator {
    Q_OBJECT

public:
    // extraTerminalClasses: WM_CLASS names the user counts as terminals beyond the built-in
    // list. The active window tracker tells where a paste belongs.
    XTestKeystrokeSimulator(X11ActiveWindow& activeWindow, QStringList extraTerminalClasses,
                            QObject* parent = nullptr);
    // Lets go of keys still held and gives a borrowed keycode back.
    ~XTestKeystrokeSimulator() override;

    QFuture<void> simulateCopy() override;
    // Both wait for the user to let go of every key first and send nothing when keys stay
    // held. False without sending when the remembered window (if one is) is not the active
    // one, or keys stayed held.
    QFuture<bool> simulatePaste() override;

    void setExtraTerminalClasses(QStringList classes);

private:
    enum class Action { copy, paste };

    bool hasXTest();
    // Presses the chord for the active window, holds it briefly and releases it; false when
    // it could not be sent.
    QFuture<bool> sendChord(Action action);
    void releaseHeldKeys();
    void returnBorrowedKey();

    X11ActiveWindow& m_activeWindow;
    QStringList m_extraTerminalClasses;
    X11ModifierWatch m_modifierWatch;
    // Probed at first use and once: the extension does not come and go.
    std::optional<bool> m_hasXTest;
    // Keys pressed and not yet released, in press order.
    QList<xcb_keycode_t> m_heldKeys;
    // A keycode mapped to the shortcut letter for the moment, and the mapping's width.
    std::optional<xcb_keycode_t> m_borrowedKey;
    int m_borrowedWidth = 0;
};
