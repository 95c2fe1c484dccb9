// SPDX-License-Identifier: MIT
#include "halvark_updates/update_scheduler.h"

#include "halvark_updates/update_preferences.h"
#include "halvark_updates/update_service.h"

#include <QDateTime>
#include <QPointer>

UpdateScheduler::UpdateScheduler(UpdateService& service, UpdatePreferences& preferences,
                                 Clock clock, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_preferences(preferences)
    , m_clock(std::move(clock))
    , m_lastAutoCheck(preferences.autoCheckEnabled())
{
    m_timer.setInterval(int(kIntervalMs));
    connect(&m_timer, &QTimer::timeout, this, [this] { runCheck(); });
}

UpdateScheduler::~UpdateScheduler() = default;

qint64 UpdateScheduler::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

bool UpdateScheduler::gatesOpen() const
{
    return m_service.config().isDirect() && m_preferences.autoCheckEnabled();
}

void UpdateScheduler::start()
{
    if (m_started)
        return;
    m_started = true;
    sync();
}

void UpdateScheduler::onSettingsChanged()
{
    const bool enabled = m_preferences.autoCheckEnabled();
    if (enabled == m_lastAutoCheck)
        return;
    m_lastAutoCheck = enabled;
    if (m_started)
        sync();
}

void UpdateScheduler::sync()
{
    if (!gatesOpen()) {
        m_timer.stop();
        setAvailable(std::nullopt);
        return;
    }
    if (!m_timer.isActive())
        m_timer.start();
    runCheck();
}

bool UpdateScheduler::isDue() const
{
    const std::optional<qint64> last = m_preferences.lastCheckAt();
    if (!last)
        return true;
    const qint64 elapsed = now() - *last;
    // A last check "in the future" means the clock was set back: check rather than wait.
    return elapsed < 0 || elapsed >= kIntervalMs;
}

QFuture<void> UpdateScheduler::runCheck()
{
    if (!gatesOpen() || !isDue())
        return QtFuture::makeReadyFuture();
    // A tick or a setting change during a check joins it instead of asking twice.
    if (m_running && !m_running->isFinished())
        return *m_running;
    // Not a context-bound continuation: the answer may arrive (or the check be dropped)
    // after this scheduler is gone, when a bound one would be invoked on a dead context.
    // The service answers on this thread, so the guard is all it takes.
    QPointer<UpdateScheduler> self(this);
    QFuture<void> done = m_service.checkForUpdate().then([self](const UpdateStatus& status) {
        if (!self || std::holds_alternative<UpdateCheckFailed>(status))
            return;
        self->m_preferences.setLastCheckAt(self->now());
        // Switched off while the answer was on its way: announce nothing.
        if (!self->gatesOpen())
            return;
        if (const auto* available = std::get_if<UpdateAvailable>(&status)) {
            if (isVersionAfter(available->release.version, self->m_preferences.skippedVersion()))
                self->setAvailable(available->release);
        }
    });
    m_running = done;
    return done;
}

void UpdateScheduler::setAvailable(std::optional<LatestRelease> release)
{
    if (release == m_available)
        return;
    m_available = std::move(release);
    emit changed();
}

void UpdateScheduler::dismiss()
{
    setAvailable(std::nullopt);
}

void UpdateScheduler::skipCurrent()
{
    if (m_available)
        m_preferences.skipVersion(m_available->version);
    setAvailable(std::nullopt);
}
