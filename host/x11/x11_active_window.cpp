// SPDX-License-Identifier: MIT
#include "host/x11/x11_active_window.h"

#include "host/x11/x11_support.h"

#include <QDebug>

#include <cstring>

namespace {

constexpr int kPollIntervalMs = 10;
constexpr int kRestoreWaitMs = 300;
// _NET_ACTIVE_WINDOW source indication: a pager, i.e. a direct user request. Window
// managers apply no focus-stealing prevention to it.
constexpr std::uint32_t kSourcePager = 2;

// The top-level window of a focus window: the first ancestor carrying WM_STATE (set by
// the window manager on client windows), else the child of the root it sits in.
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t wmState = x11::atom(c, "WM_STATE");
    xcb_window_t belowRoot = XCB_WINDOW_NONE;
    // Depth is bounded in practice; the limit guards against a broken tree answer.
    for (int depth = 0; depth < 64 && window != XCB_WINDOW_NONE; ++depth) {
        const x11::Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, wmState, XCB_ATOM_ANY, 0, 0), nullptr));
        if (state && state->type != XCB_ATOM_NONE)
            return window;
        const x11::Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
            belowRoot = window == tree->root ? xcb_window_t(XCB_WINDOW_NONE) : window;
            break;
        }
        window = tree->parent;
    }
    return belowRoot;
}

} // namespace

X11ActiveWindow::X11ActiveWindow(std::function<std::uint32_t()> userTime, QObject* parent)
    : QObject(parent)
    , m_userTime(std::move(userTime))
{
}

std::uint32_t X11ActiveWindow::activeWindow() const
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return 0;
    if (x11::ewmhActiveWindowSupported(c)) {
        const auto active =
            x11::windowProperty(c, x11::rootWindow(c), x11::atom(c, "_NET_ACTIVE_WINDOW"));
        return active.value_or(XCB_WINDOW_NONE);
    }
    const x11::Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // None and PointerRoot are not windows.
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    return topLevelOf(c, focus->focus);
}

QStringList X11ActiveWindow::windowClass(std::uint32_t window) const
{
    xcb_connection_t* c = x11::connection();
    if (!c || window == 0)
        return {};
    xcb_generic_error_t* error = nullptr;
    const x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), &error));
    std::free(error);
    if (!reply || reply->format != 8)
        return {};
    // Two NUL-terminated Latin-1 strings: instance, then class.
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    QStringList parts = QString::fromLatin1(data, length).split(QChar(0));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast(); // after the terminating NUL
    return parts.mid(0, 2);
}

void X11ActiveWindow::remember()
{
    m_remembered = activeWindow();
}

QFuture<bool> X11ActiveWindow::restore()
{
    xcb_connection_t* c = x11::connection();
    if (!c || m_remembered == 0) {
        qInfo("[Quellor Text] No window to return to");
        return QtFuture::makeReadyFuture(false);
    }
    if (!x11::windowExists(c, m_remembered)) {
        qInfo("[Quellor Text] The window to return to was closed");
        return QtFuture::makeReadyFuture(false);
    }
    if (activeWindow() == m_remembered)
        return QtFuture::makeReadyFuture(true);

    const xcb_window_t root = x11::rootWindow(c);
    if (x11::ewmhActiveWindowSupported(c)) {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_remembered;
        message.type = x11::atom(c, "_NET_ACTIVE_WINDOW");
        message.data.data32[0] = kSourcePager;
        message.data.data32[1] = m_userTime ? m_userTime() : XCB_CURRENT_TIME;
        message.data.data32[2] = XCB_WINDOW_NONE; // the requestor's active window: none
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // No window manager to ask: raise the window and give it the focus ourselves. With
        // CurrentTime: the server ignores a focus change older than the last one, and our
        // palette took the focus after the hotkey press.
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, m_remembered, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, m_remembered, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    return waitUntilActive(m_remembered, kRestoreWaitMs).then(this, [](bool active) {
        if (!active)
            qInfo("[Quellor Text] The window to return to did not become active");
        return active;
    });
}

QFuture<bool> X11ActiveWindow::confirmActive()
{
    if (m_remembered == 0)
        return QtFuture::makeReadyFuture(true);
    return waitUntilActive(m_remembered, kRestoreWaitMs);
}

QFuture<bool> X11ActiveWindow::waitUntilActive(std::uint32_t window, int maxMs)
{
    return x11::pollUntil(this, kPollIntervalMs, maxMs,
                          [this, window] { return window != 0 && activeWindow() == window; });
}
