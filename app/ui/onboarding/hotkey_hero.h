// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>

class AppSettingsNotifier;
class KeyCapsView;

// The user's global hotkey drawn as key caps, with how to use it and where to change it.
// Follows the setting while it is shown.
class HotkeyHero : public QFrame {
    Q_OBJECT

public:
    explicit HotkeyHero(AppSettingsNotifier& settings, QWidget* parent = nullptr);

    // The labels of the key caps as drawn.
    QStringList keyCaps() const;

private:
    void render();

    AppSettingsNotifier& m_settings;
    KeyCapsView* m_caps = nullptr;
};
