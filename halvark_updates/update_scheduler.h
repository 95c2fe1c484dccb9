// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_updates/latest_release.h"

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class UpdatePreferences;
class UpdateService;

// The background checks: about once a day while automatic checks are on and the build
// checks at all, announcing a newer release (unless the user skipped it) until the user
// dismisses or skips it. Failed checks stay silent and leave the check due.
class UpdateScheduler : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<qint64()>; // milliseconds since the Unix epoch

    static constexpr qint64 kIntervalMs = 24LL * 60 * 60 * 1000;

    UpdateScheduler(UpdateService& service, UpdatePreferences& preferences, Clock clock = {},
                    QObject* parent = nullptr);
    ~UpdateScheduler() override;

    // The release to announce, if any.
    const std::optional<LatestRelease>& value() const { return m_available; }

    // Once, after the window's first showing: from then on checks follow the setting.
    void start();
    bool isStarted() const { return m_started; }
    // Checks now if checks are on and one is due; completes when done.
    QFuture<void> runCheck();
    bool isDue() const;
    bool timerActive() const { return m_timer.isActive(); }

    void dismiss();
    // Never announces this version (or an older one) again.
    void skipCurrent();

    // The settings changed; acts only when automatic checking was switched.
    void onSettingsChanged();

signals:
    void changed();

private:
    bool gatesOpen() const;
    void sync();
    void setAvailable(std::optional<LatestRelease> release);
    qint64 now() const;

    UpdateService& m_service;
    UpdatePreferences& m_preferences;
    Clock m_clock;
    std::optional<LatestRelease> m_available;
    bool m_started = false;
    bool m_lastAutoCheck = false;
    std::optional<QFuture<void>> m_running;
    QTimer m_timer;
};
