// SPDX-License-Identifier: MIT
#pragma once

#include "app/desktop_app.h"
#include "app/services/platform/capture_access.h"

#include <QString>
#include <QStringList>

#include <memory>

class FrontWindow;
class PreferencesStore;

// One desktop's facilities, built together: X11 or Wayland. The host picks one at start
// from the Qt platform in use and hands its parts to the library.
class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;

    // "X11", "Wayland".
    virtual QString name() const = 0;
    // The facilities the library uses, the front-window tracker the host channels use.
    virtual DesktopHost facilities() = 0;
    virtual FrontWindow& frontWindow() = 0;

    // Whether selection capture and paste-back can work here at all.
    virtual bool captureWorks() const = 0;
    // What this desktop lacks for them, blocking or not, probed now; the permission card
    // shows it.
    virtual CaptureAccess captureAccess() const = 0;
    // What is missing for them, in words for the user; empty when nothing is.
    virtual QStringList missing() const = 0;
    // One line on what this desktop lets the program do, for the start-up log.
    virtual QString summary() const = 0;
};

// The backend for the Qt platform plugin in use ("xcb", "wayland"); null for any other. The
// preferences (which outlive the backend) hold what it keeps between runs.
std::unique_ptr<DesktopBackend> createDesktopBackend(const QString& platformName,
                                                     PreferencesStore& preferences);
