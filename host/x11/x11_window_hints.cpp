// SPDX-License-Identifier: MIT
#include "host/x11/x11_window_hints.h"

#include "host/x11/x11_support.h"

#include <QWindow>

#include <cstring>

namespace x11 {

namespace {

constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;
// _NET_WM_STATE source indication: a normal application.
constexpr std::uint32_t kSourceApplication = 1;

} // namespace

void setSkipTaskbar(QWindow* window, bool skip)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return;
    // winId() creates the native window if needed. Never cached: Qt recreates the native
    // window when some flags change (stays-on-top, for one).
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = atom(c, "_NET_WM_STATE_SKIP_PAGER");

    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    if (!mapped) {
        // The window manager reads the property when the window is mapped; Qt keeps the
        // atoms it does not own when it writes its own states at show time.
        QList<xcb_atom_t> atoms = atomListProperty(c, id, state);
        atoms.removeAll(skipTaskbar);
        atoms.removeAll(skipPager);
        if (skip)
            atoms << skipTaskbar << skipPager;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            std::uint32_t(atoms.size()), atoms.constData());
    } else {
        // A mapped window's state belongs to the window manager: ask it.
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = skip ? kStateAdd : kStateRemove;
        message.data.data32[1] = skipTaskbar;
        message.data.data32[2] = skipPager;
        message.data.data32[3] = kSourceApplication;
        xcb_send_event(c, 0, rootWindow(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(c);
}

} // namespace x11
