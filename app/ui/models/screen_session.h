// SPDX-License-Identifier: MIT
#pragma once

#include "app/providers/simple_holders.h"

#include <QObject>

// The life of one screen of the window: it begins when the mode turns to the screen's mode
// and ends when the mode turns away (a mode set again to the same value changes nothing).
// Every beginning and end gives the screen a new generation; work that waited (a prompt,
// a paste) compares the generation it started in and does nothing once its screen is gone.
class ScreenSession : public QObject {
    Q_OBJECT

public:
    ScreenSession(AppModeNotifier& mode, AppMode shows, QObject* parent = nullptr);

    bool isActive() const { return m_active; }
    quint64 generation() const { return m_generation; }
    // Whether a screen that began at `generation` is still the one showing.
    bool isCurrent(quint64 generation) const { return m_active && generation == m_generation; }

    // While the screen shows: ends it and begins a fresh one (the palette does so for
    // every new capture). Otherwise nothing.
    void restart();

signals:
    void started();
    void ended();

private:
    void follow();

    AppModeNotifier& m_mode;
    AppMode m_shows;
    bool m_active = false;
    quint64 m_generation = 0;
};
