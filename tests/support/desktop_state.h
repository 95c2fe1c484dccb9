// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/preferences_store.h"
#include "app/providers/state_container.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/services/platform/hotkey_service.h"
#include "halvark_updates/update_config.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_host.h"

#include <QCoreApplication>
#include <QTemporaryDir>

// The shared state over a real preferences file and database in a temporary folder, with
// the desktop faked at its seams: what the view and controller tests start from.
struct DesktopState {
    QTemporaryDir dir;
    PreferencesStore store{dir.filePath(QStringLiteral("prefs.conf"))};
    FakeHost host;
    FakeHotkeyFacility hotkeys;
    ScriptedKeystrokes keys;
    CountingClipboardSequence sequence;
    RecordingWindow window;
    FixedScreens screens;
    RecordingNotifications notices;
    DesktopFacilities facilities;
    StateContainer state;

    // `withCounter` false: a desktop without a clipboard owner counter.
    explicit DesktopState(QObject* parent, bool withCounter = true)
        : host(parent)
    {
        hotkeys.describe = describeChord;
        screens.list = QList<ScreenInfo>{{QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1024)}};
        screens.pointer = QPoint(100, 100);
        facilities = {host.library, &keys,   withCounter ? &sequence : nullptr,
                      &hotkeys,     &window, &screens};
        facilities.notifications = &notices;
        state.overridePreferencesStore(&store);
        state.overrideDatabaseDirectory(dir.filePath(QStringLiteral("data")));
        state.overrideDesktopFacilities(&facilities);
        // Update checks go nowhere unless a test serves a manifest.
        state.overrideUpdateConfig(updateConfig(QStringLiteral("http://127.0.0.1:9")));
    }

    static UpdateConfig updateConfig(const QString& releasesBaseUrl,
                                     UpdateChannel channel = UpdateChannel::direct)
    {
        UpdateConfig config;
        config.currentVersion = QStringLiteral("1.2.0");
        config.releasesBaseUrl = releasesBaseUrl;
        config.channel = channel;
        config.channelName =
            channel == UpdateChannel::direct ? QStringLiteral("direct") : QStringLiteral("debian");
        return config;
    }

    // Calls still queued on the channels are answered while the services that asked
    // are alive; a view that asked just before a test ended would otherwise be
    // answered after it is gone.
    ~DesktopState()
    {
        for (int round = 0; round < 4; ++round)
            QCoreApplication::processEvents();
    }
    DesktopState(const DesktopState&) = delete;
    DesktopState& operator=(const DesktopState&) = delete;
};
