// SPDX-License-Identifier: MIT
#include "host/x11/x11_support.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPromise>
#include <QTimer>

#include <cstring>

namespace x11 {

// Answers small questions about the X server over Qt's own connection, and offers a timer-driven
// poll for conditions that take time to come true. The lookups that ask the server wait for its
// reply, and a request that fails comes back as a null reply, which each turns into its own empty
// answer. Only the connection lookup deals with a missing connection; the rest pass theirs
// straight to xcb, so a caller tests it for null first. The window manager check is built from the
// atom and property lookups.
xcb_connection_t* connection()
{
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<xcb_window_t> windowProperty(xcb_connection_t* c, xcb_window_t window,
                                           xcb_atom_t property)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // A window without the property replies with type None, and a property of another type replies
    // with that type and no value, so the type test covers both. The length test covers a WINDOW
    // property that is empty.
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < int(sizeof(xcb_window_t)))
        return std::nullopt;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

QList<xcb_atom_t> atomListProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    // 1024 atoms is far more than any window manager lists.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return {};
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 12 bytes make 3 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return QList<xcb_atom_t>(atoms, atoms + count);
}

bool windowExists(xcb_connection_t* c, xcb_window_t window)
{
    if (window == XCB_WINDOW_NONE)
        return false;
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error));
    // A destroyed window gives an error and no reply. The error is malloc'ed and belongs to us; on
    // success it stays null, which free accepts.
    std::free(error);
    return reply != nullptr;
}

bool hasExtension(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(
        c, xcb_query_extension(c, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply && reply->present;
}

bool ewmhActiveWindowSupported(xcb_connection_t* c)
{
    const xcb_window_t root = rootWindow(c);
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    // The check window names itself: a stale property left by a window manager that
    // exited points at a window that is gone or does not.
    const auto wmWindow = windowProperty(c, root, check);
    if (!wmWindow || windowProperty(c, *wmWindow, check) != wmWindow)
        return false;
    return atomListProperty(c, root, atom(c, "_NET_SUPPORTED"))
        .contains(atom(c, "_NET_ACTIVE_WINDOW"));
}

QFuture<bool> pollUntil(QObject* context, int intervalMs, int maxMs, std::function<bool()> check)
{
    // QPromise can only be moved, while the timer's lambda has to be copyable, so the two share it
    // through a pointer.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    if (check()) {
        promise->addResult(true);
        promise->finish();
        return future;
    }
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto* timer = new QTimer(context);
    timer->setInterval(intervalMs);
    // The check runs before the clock is read, so a last check past maxMs can still answer true.
    // With an interval of 50 and a maximum of 120, checks fall at about 50, 100 and 150 ms, and
    // the third ends the poll either way.
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        const bool done = check();
        if (!done && clock->elapsed() < maxMs)
            return;
        timer->stop();
        timer->deleteLater();
        promise->addResult(done);
        promise->finish();
    });
    // A context destroyed mid-poll deletes the timer; the promise then ends as canceled.
    timer->start();
    return future;
}

} // namespace x11
