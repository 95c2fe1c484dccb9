// SPDX-License-Identifier: MIT
#include "host/x11/x11_clipboard_reader.h"

#include "host/x11/x11_support.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QList>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <poll.h>

using namespace Qt::StringLiterals;

namespace {

using x11::Reply;

// Reads the clipboard in two rounds over a private connection: first the owner's list of targets,
// then the content of those worth keeping. ask() sends the requests and feeds the events to
// onNotify() and onProperty(), which move each Transfer on until it is whole or refused. One
// deadline covers both rounds. A format that does not arrive whole is named in notKept, and the
// rest of the snapshot stays usable.
struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// One format on its way from the owner to our window.
struct Transfer {
    QString format;
    xcb_atom_t target = XCB_ATOM_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    // asked waits for the owner's answer, incremental collects pieces, whole and refused are
    // final. A transfer still pending at the deadline is treated like a refused one, and its
    // partial bytes are dropped.
    enum class State { asked, incremental, whole, refused } state = State::asked;
    QByteArray bytes;
    bool pending() const { return state == State::asked || state == State::incremental; }
};

// Targets that describe the selection rather than hold its content.
bool isContent(const QByteArray& name)
{
    // Qt derives this one from the real image formats, which are copied anyway.
    if (name == "application/x-qt-image")
        return false;
    // MIME names carry a slash, and the two text atoms are let in by name. So "text/html" passes,
    // while "TARGETS" and "TIMESTAMP" do not.
    return name.contains('/') || name == "UTF8_STRING" || name == "STRING";
}

class Reader {
public:
    // The clock starts here, so time the owner spends on the target list is taken from the
    // formats.
    Reader(xcb_connection_t* c, int deadlineMs)
        : m_c(c)
        , m_deadline(deadlineMs)
    {
    }

    ClipboardSnapshot read()
    {
        ClipboardSnapshot snapshot;
        const xcb_atom_t clipboard = intern("CLIPBOARD");
        const Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, clipboard), nullptr));
        if (!owner || owner->owner == XCB_WINDOW_NONE)
            return snapshot; // nobody holds the clipboard: it is empty
        // Needed before ask(): the requests name this selection, and onNotify() compares types
        // with m_incr.
        m_clipboard = clipboard;
        m_incr = intern("INCR");
        createWindow();

        Transfer targets;
        targets.format = u"TARGETS"_s;
        targets.target = intern("TARGETS");
        targets.property = propertyAtom(0);
        QList<Transfer> list{targets};
        ask(list);
        if (list.first().state != Transfer::State::whole) {
            // Without the list nothing can be asked for; the owner does not answer.
            snapshot.notKept.append(u"TARGETS"_s);
            // The entry in notKept tells this case from an empty clipboard, where both lists are
            // empty.
            return snapshot;
        }
        QList<Transfer> formats = contentTransfers(list.first().bytes);
        ask(formats);
        for (Transfer& transfer : formats) {
            if (transfer.state == Transfer::State::whole)
                snapshot.formats.append({transfer.format, std::move(transfer.bytes)});
            else
                snapshot.notKept.append(transfer.format);
        }
        return snapshot;
    }

private:
    xcb_atom_t intern(const char* name) { return x11::atom(m_c, name); }
    xcb_atom_t propertyAtom(int index)
    {
        // Index 0 carries the target list, the formats take 1, 2 and so on. With a property each,
        // answers that arrive together cannot overwrite one another.
        return intern(QByteArray("QUELLOR_CLIPBOARD_" + QByteArray::number(index)).constData());
    }

    void createWindow()
    {
        // Never mapped: it only acts as the requestor and holds the properties. The server removes
        // it when the connection closes.
        m_window = xcb_generate_id(m_c);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        // Must be selected before the first request, because the pieces of an incremental transfer
        // are announced only by property events.
        const std::uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          mask);
    }

    // The formats worth keeping, in the owner's order; plain text once, from the best
    // encoding offered.
    QList<Transfer> contentTransfers(const QByteArray& targetList)
    {
        // The list is packed 32-bit atoms, so 20 bytes hold 5 targets. An incomplete atom at the
        // end is ignored.
        const int count = int(targetList.size() / sizeof(xcb_atom_t));
        QList<xcb_get_atom_name_cookie_t> cookies;
        QList<xcb_atom_t> atoms;
        for (int i = 0; i < count; ++i) {
            xcb_atom_t atom;
            std::memcpy(&atom, targetList.constData() + i * sizeof(xcb_atom_t), sizeof atom);
            atoms.append(atom);
            // Only sent here. The replies are collected in the next loop, so a long list does not
            // cost a round trip per name.
            cookies.append(xcb_get_atom_name(m_c, atom));
        }
        QList<std::pair<xcb_atom_t, QByteArray>> named;
        for (int i = 0; i < count; ++i) {
            const Reply<xcb_get_atom_name_reply_t> reply(
                xcb_get_atom_name_reply(m_c, cookies[i], nullptr));
            // A target whose name cannot be had is skipped, and the others are kept.
            if (!reply)
                continue;
            const QByteArray name(xcb_get_atom_name_name(reply.get()),
                                  xcb_get_atom_name_name_length(reply.get()));
            if (isContent(name))
                named.append({atoms[i], name});
        }
        // Plain text: UTF8_STRING, else the text/plain target, else Latin-1 STRING.
        xcb_atom_t plain = XCB_ATOM_NONE;
        // Our preference decides, not the owner's order: if STRING is listed before UTF8_STRING,
        // UTF8_STRING still wins.
        for (const char* choice : {"UTF8_STRING", "text/plain", "STRING"}) {
            for (const auto& [atom, name] : std::as_const(named)) {
                if (plain == XCB_ATOM_NONE && name == choice)
                    plain = atom;
            }
        }
        QList<Transfer> transfers;
        bool plainAdded = false;
        for (const auto& [atom, name] : std::as_const(named)) {
            const bool isPlain = name == "UTF8_STRING" || name == "text/plain" || name == "STRING";
            // Of the text targets only the chosen atom passes, and plainAdded stops a second
            // listing of it. An owner offering UTF8_STRING, text/plain and STRING yields one
            // transfer.
            if (isPlain && (atom != plain || plainAdded))
                continue;
            plainAdded = plainAdded || isPlain;
            Transfer transfer;
            transfer.format = isPlain ? u"text/plain"_s : QString::fromLatin1(name);
            transfer.target = atom;
            transfer.property = propertyAtom(int(transfers.size()) + 1);
            // Remembered because the format is now called "text/plain" and no longer shows its
            // encoding.
            m_latin1 = m_latin1 || (isPlain && name == "STRING");
            transfers.append(transfer);
        }
        return transfers;
    }

    // Asks for every transfer at once and takes what arrives until all have ended or the
    // deadline passed.
    void ask(QList<Transfer>& transfers)
    {
        for (const Transfer& transfer : std::as_const(transfers)) {
            xcb_convert_selection(m_c, m_window, m_clipboard, transfer.target, transfer.property,
                                  XCB_CURRENT_TIME);
        }
        // xcb buffers requests. Without the flush they could sit here while nextEvent() waits for
        // answers.
        xcb_flush(m_c);
        const auto pending = [&] {
            for (const Transfer& transfer : std::as_const(transfers)) {
                if (transfer.pending())
                    return true;
            }
            return false;
        };
        while (pending()) {
            const Reply<xcb_generic_event_t> event(nextEvent());
            // The unfinished transfers stay pending, and read() lists them in notKept.
            if (!event)
                return;
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_NOTIFY)
                onNotify(transfers, *reinterpret_cast<xcb_selection_notify_event_t*>(event.get()));
            else if (type == XCB_PROPERTY_NOTIFY)
                onProperty(transfers, *reinterpret_cast<xcb_property_notify_event_t*>(event.get()));
        }
    }

    void onNotify(QList<Transfer>& transfers, const xcb_selection_notify_event_t& notify)
    {
        if (notify.requestor != m_window)
            return;
        for (Transfer& transfer : transfers) {
            if (transfer.state != Transfer::State::asked || transfer.target != notify.target)
                continue;
            // This is how an owner declines a target. There is no property to compare, so the
            // target alone identifies the transfer.
            if (notify.property == XCB_ATOM_NONE) {
                transfer.state = Transfer::State::refused;
                return;
            }
            if (notify.property != transfer.property)
                continue;
            xcb_atom_t type = XCB_ATOM_NONE;
            QByteArray bytes = takeProperty(transfer.property, &type);
            // The value read with this type is only a size hint, so it is discarded and the
            // content starts with the next piece.
            if (type == m_incr) {
                // Taking the property told the owner to start sending the pieces.
                transfer.state = Transfer::State::incremental;
            } else {
                transfer.bytes = std::move(bytes);
                transfer.state = Transfer::State::whole;
                convertLatin1(transfer);
            }
            return;
        }
    }

    void onProperty(QList<Transfer>& transfers, const xcb_property_notify_event_t& change)
    {
        // Deleting a property in takeProperty() raises this event too. Only new values carry data.
        if (change.window != m_window || change.state != XCB_PROPERTY_NEW_VALUE)
            return;
        for (Transfer& transfer : transfers) {
            // The owner's first write also raises a new-value event, ahead of its SelectionNotify.
            // The transfer is still asked at that point, so the event is passed over and
            // onNotify() takes the value.
            if (transfer.state != Transfer::State::incremental || transfer.property != change.atom)
                continue;
            const QByteArray piece = takeProperty(transfer.property, nullptr);
            // An empty piece marks the end: pieces of 65536, 65536 and 900 bytes, then an empty
            // one, give 131972 bytes.
            if (piece.isEmpty()) {
                transfer.state = Transfer::State::whole;
                convertLatin1(transfer);
            } else {
                transfer.bytes += piece;
            }
            return;
        }
    }

    void convertLatin1(Transfer& transfer) const
    {
        // At most one transfer is named text/plain, so both tests together pick the STRING one. It
        // must run once, on the complete bytes: 0xE9 becomes 0xC3 0xA9, and a second pass would
        // garble that.
        if (m_latin1 && transfer.format == u"text/plain"_s)
            transfer.bytes = QString::fromLatin1(transfer.bytes).toUtf8();
    }

    // The property's value, deleted from the window as it is read.
    QByteArray takeProperty(xcb_atom_t property, xcb_atom_t* type)
    {
        // The length counts 32-bit units, so this asks for up to about 4 GiB in one reply. The
        // server deletes the property only when a read leaves nothing behind, and the owner waits
        // for that deletion before it sends the next piece.
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_c,
                                   xcb_get_property(m_c, 1, m_window, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                   nullptr));
        if (type)
            *type = reply ? reply->type : xcb_atom_t(XCB_ATOM_NONE);
        if (!reply)
            return {};
        // Copied, because the reply is freed on return.
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    // The next event, or null once the deadline has passed or the connection broke.
    xcb_generic_event_t* nextEvent()
    {
        for (;;) {
            // Must come before the wait: xcb may have queued events while it read an earlier
            // reply, and poll would then sleep on a socket with nothing new.
            if (xcb_generic_event_t* event = xcb_poll_for_event(m_c))
                return event;
            if (xcb_connection_has_error(m_c))
                return nullptr;
            const qint64 left = m_deadline.remainingTime();
            // Zero means expired. A value of -1 means no limit to both QDeadlineTimer and poll, so
            // it passes.
            if (left == 0)
                return nullptr;
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            const int ready = ::poll(&fd, 1, int(left));
            // A signal only restarts the loop with the time that is left. Readable data does too,
            // as it may not yet form a whole event.
            if (ready == 0 || (ready < 0 && errno != EINTR))
                return nullptr;
        }
    }

    xcb_connection_t* m_c;
    QDeadlineTimer m_deadline;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    bool m_latin1 = false;
};

} // namespace

ClipboardSnapshot readX11Clipboard(const QByteArray& displayName, int deadlineMs)
{
    // An empty name becomes null, which makes xcb use DISPLAY. xcb_connect returns an object even
    // on failure, so the error check decides, and the deleter releases it either way.
    const std::unique_ptr<xcb_connection_t, Disconnect> c(
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr));
    if (xcb_connection_has_error(c.get())) {
        qWarning().noquote() << "[Quellor Text] The X display could not be reached to read the "
                                "clipboard.";
        return {};
    }
    return Reader(c.get(), deadlineMs).read();
}
