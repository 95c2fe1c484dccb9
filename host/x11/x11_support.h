// SPDX-License-Identifier: MIT
#pragma once

#include <QFuture>
#include <QList>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

class QObject;

// Small helpers shared by the X11 facilities. They all work on Qt's own connection, so
// our requests are ordered with Qt's and no second connection has to be kept alive.
namespace x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// xcb hands out malloc'ed replies; this frees them on every path.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Qt's connection, or null when the application does not run on the xcb platform.
xcb_connection_t* connection();
// The root window of the first screen: Qt's connection opens the display's default screen,
// and multi-screen (not Xinerama) setups are all but gone.
xcb_window_t rootWindow(xcb_connection_t* c);

// XCB_ATOM_NONE when the name is unknown to the server.
xcb_atom_t atom(xcb_connection_t* c, const char* name);
// A WINDOW-typed property (such as _NET_ACTIVE_WINDOW), if the window carries it.
std::optional<xcb_window_t> windowProperty(xcb_connection_t* c, xcb_window_t window,
                                           xcb_atom_t property);
// An ATOM-list property (such as _NET_SUPPORTED or _NET_WM_STATE); empty when absent.
QList<xcb_atom_t> atomListProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property);
bool windowExists(xcb_connection_t* c, xcb_window_t window);
bool hasExtension(xcb_connection_t* c, const char* name);
// True when a live EWMH window manager lists _NET_ACTIVE_WINDOW as supported.
bool ewmhActiveWindowSupported(xcb_connection_t* c);

// Calls check every intervalMs on the event loop until it answers true (the future then
// holds true) or maxMs have passed (false). The first check runs at once.
QFuture<bool> pollUntil(QObject* context, int intervalMs, int maxMs, std::function<bool()> check);

} // namespace x11
