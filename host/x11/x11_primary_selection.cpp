// SPDX-License-Identifier: MIT
#include "host/x11/x11_primary_selection.h"

#include "host/x11/x11_active_window.h"
#include "host/x11/x11_support.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPromise>
#include <QTimer>

namespace {

// Longest property read asked for at once, in 32-bit units: the whole value in practice.
constexpr std::uint32_t kWholeProperty = 0x1fffffff;

struct Atoms {
    xcb_atom_t utf8 = XCB_ATOM_NONE;
    xcb_atom_t incr = XCB_ATOM_NONE;
};

Atoms atoms(xcb_connection_t* c)
{
    static xcb_connection_t* known = nullptr;
    static Atoms cached;
    if (known != c) {
        cached = {x11::atom(c, "UTF8_STRING"), x11::atom(c, "INCR")};
        known = c;
    }
    return cached;
}

} // namespace

struct X11PrimarySelection::Transfer {
    QPromise<QString> promise;
    xcb_atom_t target = XCB_ATOM_NONE;
    // The owner sends large text in chunks (INCR): each new value of the property is one.
    bool incremental = false;
    QByteArray bytes;
    QTimer deadline;
};

X11PrimarySelection::X11PrimarySelection(X11ActiveWindow& activeWindow, QObject* parent)
    : QObject(parent)
    , m_activeWindow(activeWindow)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11PrimarySelection::~X11PrimarySelection()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
    finish(QString());
    xcb_connection_t* c = x11::connection();
    if (c && m_requestor != XCB_WINDOW_NONE) {
        xcb_destroy_window(c, m_requestor);
        xcb_flush(c);
    }
}

std::uint32_t X11PrimarySelection::clientOf(xcb_connection_t* c, xcb_window_t window)
{
    // The server hands every client a range of ids: one base, the low bits free. The mask
    // is the same for every client of a server.
    return window & ~xcb_get_setup(c)->resource_id_mask;
}

bool X11PrimarySelection::belongsToActiveWindow() const
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return false;
    const x11::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr));
    const std::uint32_t active = m_activeWindow.activeWindow();
    if (!owner || owner->owner == XCB_WINDOW_NONE || active == 0)
        return false;
    return clientOf(c, owner->owner) == clientOf(c, active);
}

bool X11PrimarySelection::ensureRequestor(xcb_connection_t* c)
{
    if (m_requestor != XCB_WINDOW_NONE)
        return true;
    m_property = x11::atom(c, "QUELLOR_PRIMARY");
    if (m_property == XCB_ATOM_NONE)
        return false;
    m_requestor = xcb_generate_id(c);
    // Property changes announce the chunks of an incremental transfer.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_requestor, x11::rootWindow(c), -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return true;
}

QFuture<QString> X11PrimarySelection::read()
{
    finish(QString());
    xcb_connection_t* c = x11::connection();
    if (!c || !ensureRequestor(c))
        return QtFuture::makeReadyFuture(QString());

    m_transfer = std::make_unique<Transfer>();
    m_transfer->promise.start();
    QFuture<QString> future = m_transfer->promise.future();
    m_transfer->deadline.setSingleShot(true);
    connect(&m_transfer->deadline, &QTimer::timeout, this, [this] {
        qInfo("[Quellor Text] The selection's owner did not hand it over in time");
        finish(QString());
    });
    m_transfer->deadline.start(kReadDeadlineMs);
    ask(c, atoms(c).utf8);
    return future;
}

void X11PrimarySelection::ask(xcb_connection_t* c, xcb_atom_t target)
{
    m_transfer->target = target;
    xcb_delete_property(c, m_requestor, m_property);
    xcb_convert_selection(c, m_requestor, XCB_ATOM_PRIMARY, target, m_property, XCB_CURRENT_TIME);
    xcb_flush(c);
}

bool X11PrimarySelection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_transfer || eventType != "xcb_generic_event_t")
        return false;
    xcb_connection_t* c = x11::connection();
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_NOTIFY: {
        const auto& notify = *reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (notify.requestor != m_requestor)
            return false;
        onSelectionNotify(c, notify);
        return true;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = *reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify.window != m_requestor)
            return false;
        onPropertyNotify(c, notify);
        return true;
    }
    default:
        return false;
    }
}

x11::Reply<xcb_get_property_reply_t> X11PrimarySelection::takeProperty(xcb_connection_t* c) const
{
    // Read and deleted in one request: the deletion is what an incremental owner waits for.
    x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 1, m_requestor, m_property, XCB_ATOM_ANY, 0, kWholeProperty),
        nullptr));
    xcb_flush(c);
    return reply;
}

void X11PrimarySelection::onSelectionNotify(xcb_connection_t* c,
                                            const xcb_selection_notify_event_t& event)
{
    // An answer to a request that gave way to a newer one.
    if (m_transfer->incremental || event.target != m_transfer->target)
        return;
    // Refused: the owner has no text to give (every program that publishes text as PRIMARY
    // offers UTF8_STRING).
    if (event.property == XCB_ATOM_NONE) {
        finish(QString());
        return;
    }
    // Taking the property tells an incremental owner to send the first chunk.
    const x11::Reply<xcb_get_property_reply_t> reply = takeProperty(c);
    if (!reply) {
        finish(QString());
        return;
    }
    // No property at all: the answer to an earlier request, written before this request
    // cleared the property (an owner that stalled and came back); this one's is still to come.
    if (reply->type == XCB_ATOM_NONE)
        return;
    if (reply->type == atoms(c).incr) {
        m_transfer->incremental = true;
        return;
    }
    m_transfer->bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                   xcb_get_property_value_length(reply.get()));
    finish(QString::fromUtf8(m_transfer->bytes));
}

void X11PrimarySelection::onPropertyNotify(xcb_connection_t* c,
                                           const xcb_property_notify_event_t& event)
{
    if (!m_transfer->incremental || event.atom != m_property ||
        event.state != XCB_PROPERTY_NEW_VALUE)
        return;
    const x11::Reply<xcb_get_property_reply_t> reply = takeProperty(c);
    if (!reply) {
        finish(QString());
        return;
    }
    const int length = xcb_get_property_value_length(reply.get());
    // An empty chunk ends the transfer.
    if (length == 0) {
        finish(QString::fromUtf8(m_transfer->bytes));
        return;
    }
    m_transfer->bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

void X11PrimarySelection::finish(const QString& text)
{
    if (!m_transfer)
        return;
    std::unique_ptr<Transfer> transfer = std::move(m_transfer);
    transfer->deadline.stop();
    transfer->promise.addResult(text);
    transfer->promise.finish();
}
