// SPDX-License-Identifier: MIT
#include "host/wayland/wayland_front_window.h"

#include "host/wayland/wayland_connection.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPromise>
#include <QTimer>

#include <memory>
#include <wayland-client.h>

// Tracks the compositor's windows, remembers which foreign one was active and later waits for it
// to be active again. Toplevel events keep m_toplevels current, and each entry is owned by that
// hash until its window closes, the connection is lost or the tracker is destroyed. remember()
// picks the active entry; restore() asks for its activation and confirmActive() only watches, both
// through waitUntilActive(). That wait is a timer on the event loop, since the state it looks for
// arrives there.
struct WaylandFrontWindow::Toplevel {
    WaylandFrontWindow* owner = nullptr;
    zwlr_foreign_toplevel_handle_v1* proxy = nullptr;
    QString appId;
    bool activated = false;
    bool pendingActivated = false;
};

// Static handlers matching the C signatures of the listener tables; each gets its object back
// through the data pointer.
struct WaylandToplevelEvents {
    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                         zwlr_foreign_toplevel_handle_v1* proxy)
    {
        auto* self = static_cast<WaylandFrontWindow*>(data);
        auto* toplevel = new WaylandFrontWindow::Toplevel{self, proxy, {}, false, false};
        self->m_toplevels.insert(proxy, toplevel);
        // The order of the slots is fixed by the protocol: title, app id, output enter, output
        // leave, state, done, closed, parent. The unused ones still need a function.
        static const zwlr_foreign_toplevel_handle_v1_listener listener = {
            [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}, // title
            [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
                static_cast<WaylandFrontWindow::Toplevel*>(data)->appId = QString::fromUtf8(appId);
            },
            [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
            [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
            [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
                auto* toplevel = static_cast<WaylandFrontWindow::Toplevel*>(data);
                // Each state event carries the full list, so a window that is no longer active is
                // known by the missing entry. The flag starts at false and is set again only if
                // the entry is found.
                toplevel->pendingActivated = false;
                const auto* state = static_cast<const std::uint32_t*>(states->data);
                // The array's size is in bytes: 8 bytes are two states.
                for (size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
                    if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                        toplevel->pendingActivated = true;
                }
            },
            [](void* data, zwlr_foreign_toplevel_handle_v1*) {
                auto* toplevel = static_cast<WaylandFrontWindow::Toplevel*>(data);
                // The done event ends a group of changes, so readers of activated never see a
                // half-applied update.
                toplevel->activated = toplevel->pendingActivated;
            },
            [](void* data, zwlr_foreign_toplevel_handle_v1*) {
                auto* toplevel = static_cast<WaylandFrontWindow::Toplevel*>(data);
                toplevel->owner->toplevelClosed(toplevel);
            },
            [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
        };
        zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &listener, toplevel);
    }

    static void finished(void* data, zwlr_foreign_toplevel_manager_v1*) { Q_UNUSED(data); }
};

WaylandFrontWindow::WaylandFrontWindow(WaylandConnection& connection, QString ownAppId,
                                       QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_ownAppId(std::move(ownAppId))
{
    if (connection.toplevels()) {
        static const zwlr_foreign_toplevel_manager_v1_listener listener = {
            &WaylandToplevelEvents::toplevel,
            &WaylandToplevelEvents::finished,
        };
        zwlr_foreign_toplevel_manager_v1_add_listener(connection.toplevels(), &listener, this);
        // Brings in the windows already open, so that remember() has entries to look at from the
        // start.
        connection.roundtrip();
    }
    connect(&connection, &WaylandConnection::lost, this, [this] {
        qDeleteAll(m_toplevels);
        m_toplevels.clear();
        m_remembered = nullptr;
        // With nothing remembered a later restore() answers true at once, while a wait already
        // running finds m_remembered null and answers false.
        m_hasRemembered = false;
    });
}

WaylandFrontWindow::~WaylandFrontWindow()
{
    for (Toplevel* toplevel : std::as_const(m_toplevels)) {
        // Once the connection is lost no request may be made on a proxy, so only the struct is
        // freed.
        if (m_connection.isConnected())
            zwlr_foreign_toplevel_handle_v1_destroy(toplevel->proxy);
        delete toplevel;
    }
}

bool WaylandFrontWindow::knowsWindows() const
{
    return m_connection.isConnected() && m_connection.toplevels();
}

QString WaylandFrontWindow::rememberedAppId() const
{
    return m_remembered ? m_remembered->appId : QString();
}

void WaylandFrontWindow::toplevelClosed(Toplevel* toplevel)
{
    if (m_remembered == toplevel) {
        m_remembered = nullptr;
        // m_hasRemembered stays true, which lets waitUntilActive() tell a closed window (false)
        // from none remembered (true).
        m_rememberedClosed = true;
    }
    // The entry is removed while toplevel->proxy can still be read; the struct is gone after the
    // delete.
    m_toplevels.remove(toplevel->proxy);
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel->proxy);
    delete toplevel;
}

void WaylandFrontWindow::remember()
{
    m_remembered = nullptr;
    m_rememberedClosed = false;
    m_hasRemembered = false;
    if (!knowsWindows())
        return;
    // Whatever arrived since the last turn of the loop counts.
    m_connection.roundtrip();
    // The round trip may have closed windows or lost the connection, so the search starts after
    // it. If our own window is the active one it is skipped, and usually nothing is remembered.
    for (Toplevel* toplevel : std::as_const(m_toplevels)) {
        if (toplevel->activated && toplevel->appId != m_ownAppId) {
            m_remembered = toplevel;
            m_hasRemembered = true;
            return;
        }
    }
}

QFuture<bool> WaylandFrontWindow::restore()
{
    return waitUntilActive(true);
}

QFuture<bool> WaylandFrontWindow::confirmActive()
{
    return waitUntilActive(false);
}

// Answers at once when nothing is remembered (true), the window has closed (false) or it is
// already active (true). Otherwise the future finishes later, when the window becomes active or
// closes or the time runs out.
QFuture<bool> WaylandFrontWindow::waitUntilActive(bool askForIt)
{
    if (!m_hasRemembered)
        return QtFuture::makeReadyFuture(true);
    if (m_rememberedClosed || !m_remembered) {
        qInfo("[Quellor Text] The window to return to was closed");
        return QtFuture::makeReadyFuture(false);
    }
    if (m_remembered->activated)
        return QtFuture::makeReadyFuture(true);
    if (askForIt && m_connection.seat()) {
        // Only a request, which the compositor may ignore, so the result is still read from the
        // activated flag.
        zwlr_foreign_toplevel_handle_v1_activate(m_remembered->proxy, m_connection.seat());
        m_connection.flush();
    }
    // Shared pointers because the lambda must be copyable and outlive this function, and a
    // QPromise can only be moved.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto* timer = new QTimer(this);
    timer->setInterval(10);
    // Each tick looks at the members afresh, because the window may close between ticks.
    // Activation is tested before the clock, so a window that became active by the last tick still
    // counts as a success.
    connect(timer, &QTimer::timeout, this, [this, promise, clock, timer] {
        bool answer = false;
        bool done = false;
        if (m_rememberedClosed || !m_remembered) {
            done = true;
        } else if (m_remembered->activated) {
            answer = done = true;
        } else if (clock->elapsed() >= kActivationWaitMs) {
            done = true;
        }
        if (!done)
            return;
        if (!answer)
            qInfo("[Quellor Text] The window to return to is not active");
        timer->stop();
        // Deferred because the timer is the sender of the signal being handled.
        timer->deleteLater();
        promise->addResult(answer);
        promise->finish();
    });
    timer->start();
    return promise->future();
}
