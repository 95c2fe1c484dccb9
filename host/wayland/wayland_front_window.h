// SPDX-License-Identifier: MIT
#pragma once

#include "host/front_window.h"

#include <QHash>
#include <QObject>
#include <QString>

class WaylandConnection;
struct zwlr_foreign_toplevel_handle_v1;

// The source window on Wayland. Where the compositor lists its windows (wlroots' foreign
// toplevels) the active one is remembered, and a paste waits until it is active again and
// is refused when it was closed; elsewhere nothing can be known and the compositor's own
// focus return (to the window used before ours) is trusted.
class WaylandFrontWindow final : public QObject, public FrontWindow {
    Q_OBJECT

public:
    static constexpr int kActivationWaitMs = 300;

    // ownAppId: our windows' id, never remembered as the source.
    WaylandFrontWindow(WaylandConnection& connection, QString ownAppId, QObject* parent = nullptr);
    ~WaylandFrontWindow() override;

    // The compositor lists its windows.
    bool knowsWindows() const;
    // The app id of the remembered window; empty when none is known.
    QString rememberedAppId() const;

    void remember() override;
    QFuture<bool> restore() override;
    QFuture<bool> confirmActive() override;

    struct Toplevel;

private:
    QFuture<bool> waitUntilActive(bool askForIt);
    void toplevelClosed(Toplevel* toplevel);

    WaylandConnection& m_connection;
    QString m_ownAppId;
    QHash<zwlr_foreign_toplevel_handle_v1*, Toplevel*> m_toplevels;
    Toplevel* m_remembered = nullptr;
    bool m_rememberedClosed = false;
    bool m_hasRemembered = false;

    friend struct WaylandToplevelEvents;
};
