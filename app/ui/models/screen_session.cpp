// SPDX-License-Identifier: MIT
#include "app/ui/models/screen_session.h"

// Watches the app mode and turns it into the started and ended signals of one screen. The starting
// state is read from the mode without a signal, so a session created while its screen shows emits
// no started() for it.
ScreenSession::ScreenSession(AppModeNotifier& mode, AppMode shows, QObject* parent)
    : QObject(parent)
    , m_mode(mode)
    , m_shows(shows)
    , m_active(mode.value() == shows)
{
    connect(&m_mode, &StateHolder::changed, this, &ScreenSession::follow);
}

void ScreenSession::follow()
{
    const bool showing = m_mode.value() == m_shows;
    if (showing == m_active)
        return;
    m_active = showing;
    ++m_generation;
    if (showing)
        emit started();
    else
        emit ended();
}

void ScreenSession::restart()
{
    if (!m_active)
        return;
    // The generation rises before each signal, so slots already see the old one as stale: from 4,
    // ended() runs at 5 and started() at 6. m_active stays true throughout.
    ++m_generation;
    emit ended();
    ++m_generation;
    emit started();
}
