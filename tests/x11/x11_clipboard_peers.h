// SPDX-License-Identifier: MIT
#pragma once

// Other programs on the X display, as the clipboard sees them: an owner that serves each
// format at its own pace (at once, late, in INCR pieces, or never), and a program that
// reads the clipboard from a window of its own. Each runs on its own connection and
// thread, so the code under test on the UI thread must not wait on them.

#include "host/x11/x11_support.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

struct OfferedFormat {
    QByteArray target;
    QByteArray bytes;
    int delayMs = 0;    // answered this long after the request
    // Checked before delayMs, so a format with both set gets no reply at all, not even a refusal,
    // and the requestor must run into its own timeout.
    bool never = false; // never answered
};

// The constructor does its X work on the calling thread and starts serve() last. From then until
// the join in the destructor, the connection, m_late and m_incremental belong to the serving
// thread alone, which is why they need no lock; m_stop and the pipe are the two ways in from
// outside.
class TestClipboardOwner {
public:
    // Pieces of an INCR transfer; formats larger than this are sent that way.
    static constexpr int kPieceBytes = 64 * 1024;

    explicit TestClipboardOwner(QList<OfferedFormat> formats)
        : m_formats(std::move(formats))
        , m_c(xcb_connect(nullptr, nullptr))
    {
        const xcb_window_t root = x11::rootWindow(m_c);
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_clipboard = x11::atom(m_c, "CLIPBOARD");
        m_targets = x11::atom(m_c, "TARGETS");
        m_incr = x11::atom(m_c, "INCR");
        for (OfferedFormat& format : m_formats)
            m_atoms.append(x11::atom(m_c, format.target.constData()));
        xcb_set_selection_owner(m_c, m_window, m_clipboard, XCB_CURRENT_TIME);
        // A round trip: the reply proves that the server has handled the ownership request before
        // it. Without it a test could ask for the clipboard right after construction and still
        // find the previous owner.
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        if (pipe(m_wake) != 0)
            m_wake[0] = m_wake[1] = -1;
        m_thread = std::thread([this] { serve(); });
    }
    ~TestClipboardOwner()
    {
        // Set before the byte is written, so the loop sees it when it wakes. The byte is needed
        // because poll may be sleeping without a timeout. The descriptors and the connection are
        // released after the join, since the thread uses them until then.
        m_stop = true;
        [[maybe_unused]] const auto written = write(m_wake[1], "x", 1);
        m_thread.join();
        close(m_wake[0]);
        close(m_wake[1]);
        xcb_disconnect(m_c);
    }
    TestClipboardOwner(const TestClipboardOwner&) = delete;
    TestClipboardOwner& operator=(const TestClipboardOwner&) = delete;

private:
    // Holds a copy of the request, because the event it came from is freed as soon as handle()
    // returns.
    struct Late {
        QDeadlineTimer due;
        xcb_selection_request_event_t request;
    };
    // One running INCR transfer, found again by requestor and property together. rest holds what
    // has not been written yet, and ended is set once the empty piece is out.
    struct Incremental {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        QByteArray rest;
        bool ended = false;
    };

    void serve()
    {
        while (!m_stop) {
            // With nothing late, -1 lets poll sleep until an event or the wake byte. Otherwise the
            // nearest deadline counts: 300 ms and 120 ms left give 120. An overdue answer has 0
            // left, so poll returns at once.
            int waitMs = -1;
            for (const Late& late : std::as_const(m_late))
                waitMs = waitMs < 0 ? int(late.due.remainingTime())
                                    : std::min(waitMs, int(late.due.remainingTime()));
            pollfd fds[] = {{xcb_get_file_descriptor(m_c), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            poll(fds, 2, waitMs);
            // The index moves on only when nothing was removed, as removeAt shifts the next entry
            // into the same place.
            for (qsizetype i = 0; i < m_late.size();) {
                if (m_late[i].due.hasExpired()) {
                    answer(m_late[i].request);
                    m_late.removeAt(i);
                } else {
                    ++i;
                }
            }
            // Drained to the end, because xcb can read several events from the socket at once;
            // those already in its queue would not make poll report the descriptor again.
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
                handle(event);
                free(event);
            }
            // The replies above may still sit in xcb's output buffer. Without the flush the
            // requestor would wait while this thread sleeps in poll.
            xcb_flush(m_c);
        }
    }

    void handle(xcb_generic_event_t* event)
    {
        // The top bit marks events sent by another client with SendEvent; it is masked off so that
        // the type compares equal either way.
        const int type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
            const qsizetype index = m_atoms.indexOf(request.target);
            if (index >= 0 && m_formats[index].never)
                return;
            // A target that matches no format has index -1 and goes straight to answer(), so a
            // slow format does not hold up a refusal.
            if (index >= 0 && m_formats[index].delayMs > 0)
                m_late.append({QDeadlineTimer(m_formats[index].delayMs), request});
            else
                answer(request);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto& change = *reinterpret_cast<xcb_property_notify_event_t*>(event);
            // Writing a piece changes the property too and is reported here as a new value. Acting
            // on deletions alone keeps the owner from answering its own writes.
            if (change.state == XCB_PROPERTY_DELETE)
                nextPiece(change.window, change.atom);
        }
    }

    // Writes the data into the requestor's property first and sends the notification last, so that
    // the requestor finds the property filled when it is told to look.
    void answer(const xcb_selection_request_event_t& request)
    {
        xcb_atom_t property = request.property;
        const qsizetype index = m_atoms.indexOf(request.target);
        if (request.target == m_targets) {
            // TARGETS lists itself and every format, including those that are late or never
            // answered, so a reader learns of a format before it finds out how slow it is.
            QList<xcb_atom_t> offered{m_targets};
            offered.append(m_atoms);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, std::uint32_t(offered.size()),
                                offered.constData());
        } else if (index < 0) {
            // A notification without a property is the refusal; nothing is written to the
            // requestor's window.
            property = XCB_ATOM_NONE;
        } else if (m_formats[index].bytes.size() > kPieceBytes) {
            // Told the size first; the pieces follow as the requestor deletes each one.
            const std::uint32_t size = std::uint32_t(m_formats[index].bytes.size());
            const std::uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
            // Selected before the INCR property is written, so that its deletion, which asks for
            // the first piece, cannot be missed. Event masks are kept per client, so the
            // requestor's own mask stays as it was.
            xcb_change_window_attributes(m_c, request.requestor, XCB_CW_EVENT_MASK, mask);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property, m_incr, 32,
                                1, &size);
            m_incremental.append(
                {request.requestor, property, request.target, m_formats[index].bytes});
        } else {
            const QByteArray& bytes = m_formats[index].bytes;
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                request.target, 8, std::uint32_t(bytes.size()), bytes.constData());
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        // With an empty event mask the server delivers the event to the client that created the
        // requestor window, whatever events it has selected.
        xcb_send_event(m_c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
    }

    // Called once for each deletion. 150000 bytes go out as 65536, 65536 and 18928, then an empty
    // piece; the deletion of that one removes the entry. A deletion that fits no transfer is
    // ignored.
    void nextPiece(xcb_window_t requestor, xcb_atom_t property)
    {
        for (qsizetype i = 0; i < m_incremental.size(); ++i) {
            Incremental& transfer = m_incremental[i];
            if (transfer.requestor != requestor || transfer.property != property)
                continue;
            if (transfer.ended) {
                m_incremental.removeAt(i);
                return;
            }
            const QByteArray piece = transfer.rest.left(kPieceBytes);
            transfer.rest.remove(0, piece.size());
            // The empty piece ends the transfer.
            transfer.ended = piece.isEmpty();
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, transfer.type, 8,
                                std::uint32_t(piece.size()), piece.constData());
            return;
        }
    }

    QList<OfferedFormat> m_formats;
    QList<xcb_atom_t> m_atoms;
    xcb_connection_t* m_c;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0;
    xcb_atom_t m_targets = 0;
    xcb_atom_t m_incr = 0;
    QList<Late> m_late;
    QList<Incremental> m_incremental;
    int m_wake[2] = {-1, -1};
    std::atomic_bool m_stop = false;
    std::thread m_thread;
};

// Reads one format of the clipboard into a window of the given connection, as the program
// owning that connection would when it pastes. Blocks up to two seconds: call it off the
// UI thread. Empty when nothing arrived.
inline QByteArray readClipboardAs(xcb_connection_t* c, xcb_window_t window, const char* target)
{
    const xcb_atom_t property = x11::atom(c, "QUELLOR_TEST_PASTE");
    xcb_convert_selection(c, window, x11::atom(c, "CLIPBOARD"), x11::atom(c, target), property,
                          XCB_CURRENT_TIME);
    xcb_flush(c);
    QDeadlineTimer deadline(2000);
    while (!deadline.hasExpired()) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&fd, 1, int(deadline.remainingTime()));
            continue;
        }
        const bool notified = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
        // Copied out before the event is freed. Events other than the awaited notification are
        // taken off this connection and dropped, so do not call this while something else needs
        // them.
        const auto notify = *reinterpret_cast<xcb_selection_notify_event_t*>(event);
        free(event);
        if (!notified || notify.requestor != window)
            continue;
        // The owner refused, so return at once instead of waiting for the deadline.
        if (notify.property == XCB_ATOM_NONE)
            return {};
        // The 1 deletes the property once it has been read to its end. The length counts 32-bit
        // units, so 1 << 20 covers up to 4 MiB.
        const x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
            nullptr));
        return reply ? QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                  xcb_get_property_value_length(reply.get()))
                     : QByteArray();
    }
    return {};
}
