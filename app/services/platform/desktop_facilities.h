// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/method_channel.h"

#include <functional>

class ClipboardAccess;
class ClipboardSequence;
class DesktopNotifications;
class DesktopShortcuts;
class GlobalHotkeyFacility;
class KeystrokeSimulator;
class PrimarySelection;
class ScreenQuery;
class WindowControl;

// What the host hands the library: the channels it serves and the desktop facilities.
// Nothing here is owned by the library.
struct DesktopFacilities {
    PlatformChannels channels;
    KeystrokeSimulator* keystrokes = nullptr;
    ClipboardSequence* clipboardSequence = nullptr; // null: no clipboard counter
    GlobalHotkeyFacility* hotkeys = nullptr;
    WindowControl* window = nullptr;
    ScreenQuery* screens = nullptr;
    ClipboardAccess* clipboard = nullptr;          // null: Qt's clipboard
    PrimarySelection* primarySelection = nullptr;  // null: capture with a copy chord
    DesktopNotifications* notifications = nullptr; // null: notices go to the log only
    // The desktop's own keyboard shortcuts where no portal binds ours; null: none to offer.
    DesktopShortcuts* desktopShortcuts = nullptr;
    // Whether a system tray shows our icon; empty: one does.
    std::function<bool()> trayAvailable{};
    // Asks the desktop to let the program run with no window open; empty: nothing to ask.
    std::function<void()> runInBackground{};
};
