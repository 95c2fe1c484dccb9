// SPDX-License-Identifier: MIT
#include "host/x11/x11_clipboard_access.h"

#include "host/x11/x11_clipboard_reader.h"
#include "host/x11/x11_support.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

// Reads the clipboard away from the UI thread and notices when the active window's program fetches
// a text we offered. setText() stores a callback, and the event filter fires it on the first
// matching selection request. The filter only watches and returns false throughout, so Qt still
// serves the request.
X11ClipboardAccess::X11ClipboardAccess(std::function<std::uint32_t()> activeWindow)
    : m_activeWindow(std::move(activeWindow))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11ClipboardAccess::~X11ClipboardAccess()
{
    // The application object may already be gone at shutdown.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

QFuture<ClipboardSnapshot> X11ClipboardAccess::snapshot()
{
    // Our own content Qt answers from memory.
    if (!x11::connection() || QGuiApplication::clipboard()->ownsClipboard())
        return QtClipboardAccess::snapshot();
    // Read on the calling thread and captured by value, so the worker does not touch this object.
    const QByteArray display = qgetenv("DISPLAY");
    return QtConcurrent::run([display] { return readX11Clipboard(display, kSnapshotDeadlineMs); });
}

void X11ClipboardAccess::restore(const ClipboardSnapshot& snapshot)
{
    // Dropped first, so a request for the restored content cannot count as a fetch of the
    // temporary text.
    m_onFetched = {};
    QtClipboardAccess::restore(snapshot);
}

void X11ClipboardAccess::setText(const QString& text, bool temporary,
                                 std::function<void()> onFetched)
{
    m_onFetched = std::move(onFetched);
    // The base class gets no callback, since the filter below decides who counts as a reader.
    QtClipboardAccess::setText(text, temporary, {});
}

bool X11ClipboardAccess::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_onFetched || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off.
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
    xcb_connection_t* c = x11::connection();
    if (!c || request->selection != x11::atom(c, "CLIPBOARD"))
        return false;
    // Asking what we offer is not a paste; the hints are asked by clipboard managers.
    const QByteArray target = [&] {
        // Costs a round trip, but only while a callback is waiting.
        const x11::Reply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, request->target), nullptr));
        return reply ? QByteArray(xcb_get_atom_name_name(reply.get()),
                                  xcb_get_atom_name_name_length(reply.get()))
                     : QByteArray();
    }();
    if (target.isEmpty() || target == "TARGETS" || target == "TIMESTAMP" ||
        target == "application/x-copyq-hidden" || target == "x-kde-passwordManagerHint")
        return false;
    if (fromActiveClient(request->requestor)) {
        // Qt answers the request after this filter; the callback only takes note.
        const std::function<void()> fetched = std::exchange(m_onFetched, {});
        // The member is already empty here, so a program asking for several formats triggers one
        // call, and the callback may itself set a new text.
        fetched();
    }
    return false;
}

bool X11ClipboardAccess::fromActiveClient(std::uint32_t requestor) const
{
    const std::uint32_t active = m_activeWindow ? m_activeWindow() : 0;
    if (active == 0 || requestor == 0)
        return false;
    // Every window of one X client carries the client's resource id base.
    const std::uint32_t mask = xcb_get_setup(x11::connection())->resource_id_mask;
    // With a mask of 0x1fffff, windows 0x3a00007 and 0x3a00012 both reduce to 0x3a00000 and match,
    // while 0x4000001 reduces to 0x4000000 and does not.
    return (active & ~mask) == (requestor & ~mask);
}
