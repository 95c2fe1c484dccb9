// SPDX-License-Identifier: MIT
#include "host/wayland/wayland_connection.h"

#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

// Opens a private Wayland connection, binds the globals its users need and keeps them until the
// connection ends. The constructor runs two round trips, so the getters are filled in before the
// event loop has to turn. After that a socket notifier drives readEvents() for input, and flush()
// sends output before the dispatcher sleeps. A failed flush, round trip or read ends in
// disconnectNow(), which clears the pointers first and then emits lost().
void WaylandConnection::onGlobal(void* data, wl_registry* registry, std::uint32_t name,
                                 const char* interface, std::uint32_t version)
{
    auto* self = static_cast<WaylandConnection*>(data);
    const auto is = [interface](const wl_interface& wanted) {
        return std::strcmp(interface, wanted.name) == 0;
    };
    if (is(wl_seat_interface) && !self->m_seat) {
        // Bind at the lower of the compositor's version and the one our listener covers: an offer
        // of 8 gives 5, an offer of 3 stays 3. Asking for more than is offered is a protocol
        // error. A second seat is ignored, since the branch needs m_seat to be null.
        self->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface,
                                                              std::min<std::uint32_t>(version, 5)));
        static const wl_seat_listener seatListener = {&WaylandConnection::onSeatCapabilities,
                                                      &WaylandConnection::onSeatName};
        wl_seat_add_listener(self->m_seat, &seatListener, self);
    } else if (is(zwlr_data_control_manager_v1_interface)) {
        // Kept because WaylandDataControl::hasPrimarySelection() needs at least 2 here.
        self->m_dataControlVersion = std::min<std::uint32_t>(version, 2);
        self->m_dataControl = static_cast<zwlr_data_control_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_data_control_manager_v1_interface, self->m_dataControlVersion));
    } else if (is(zwp_virtual_keyboard_manager_v1_interface)) {
        self->m_virtualKeyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (is(zwlr_foreign_toplevel_manager_v1_interface)) {
        self->m_toplevels = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                             std::min<std::uint32_t>(version, 3)));
    }
}

// Nothing reacts to a removed global, but libwayland aborts on an event whose listener slot is
// null, so the slot must be filled.
void WaylandConnection::onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

// Runs again whenever the seat's devices change, so it handles a keyboard appearing as well as one
// going away.
void WaylandConnection::onSeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    auto* self = static_cast<WaylandConnection*>(data);
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasKeyboard && !self->m_keyboard) {
        // Only for the keymap: key events go to focused surfaces, and we have none here.
        self->m_keyboard = wl_seat_get_keyboard(seat);
        // Static because libwayland keeps the pointer and does not copy the table. The lambdas
        // fill the slots for enter, leave, key, modifiers and repeat info.
        static const wl_keyboard_listener keyboardListener = {
            &WaylandConnection::onKeymap,
            [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
            [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
            [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
            [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
               std::uint32_t) {},
            [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
        };
        wl_keyboard_add_listener(self->m_keyboard, &keyboardListener, self);
    } else if (!hasKeyboard && self->m_keyboard) {
        wl_keyboard_release(self->m_keyboard);
        self->m_keyboard = nullptr;
        self->m_seatKeymap.clear();
    }
}

void WaylandConnection::onSeatName(void*, wl_seat*, const char*) {}

// The descriptor belongs to us once the event arrives, so it is closed on every path, including an
// unknown format or a failed mapping.
void WaylandConnection::onKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd,
                                 std::uint32_t size)
{
    auto* self = static_cast<WaylandConnection*>(data);
    // A size of 1 would be the closing NUL alone, with no text to keep.
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 1) {
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            // The text ends with a NUL that is part of the size.
            self->m_seatKeymap = QByteArray(static_cast<const char*>(mapped), int(size - 1));
            // The QByteArray made its own copy, so the mapping can go. A size of 101 leaves 100
            // bytes of text.
            munmap(mapped, size);
        }
    }
    close(fd);
}

WaylandConnection::WaylandConnection(QObject* parent)
    : QObject(parent)
{
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        qInfo().noquote() << "[Quellor Text] No Wayland connection of our own:"
                          << std::strerror(errno);
        // The object stays valid without a connection: isConnected() is false, the getters return
        // null, and flush() and roundtrip() do nothing.
        return;
    }
    m_registry = wl_display_get_registry(m_display);
    static const wl_registry_listener registryListener = {&WaylandConnection::onGlobal,
                                                          &WaylandConnection::onGlobalRemove};
    wl_registry_add_listener(m_registry, &registryListener, this);
    // The globals, then what binding them sent (the seat's capabilities and keymap).
    wl_display_roundtrip(m_display);
    wl_display_roundtrip(m_display);

    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WaylandConnection::readEvents);
    // Requests made anywhere in a turn of the loop leave together before it sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        m_aboutToBlock =
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { flush(); });
    }
}

WaylandConnection::~WaylandConnection()
{
    disconnect(m_aboutToBlock);
    if (!m_display)
        return;
    // After a loss the proxy pointers are already null and no request can be delivered, so only
    // the display itself is freed.
    if (m_lost) {
        wl_display_disconnect(m_display);
        return;
    }
    if (m_keyboard)
        wl_keyboard_release(m_keyboard);
    if (m_toplevels)
        zwlr_foreign_toplevel_manager_v1_stop(m_toplevels);
    if (m_dataControl)
        zwlr_data_control_manager_v1_destroy(m_dataControl);
    // Disconnecting does not send what is still queued, so the requests above need this flush to
    // reach the compositor.
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

void WaylandConnection::flush()
{
    // EAGAIN only means the socket is full: the rest stays in libwayland's buffer for the next
    // flush.
    if (isConnected() && wl_display_flush(m_display) < 0 && errno != EAGAIN)
        disconnectNow();
}

// Event handlers run inside this call, so offers, windows and selections may change before it
// returns. On a failure here lost() has already been emitted by the time the caller sees false.
bool WaylandConnection::roundtrip()
{
    if (!isConnected())
        return false;
    if (wl_display_roundtrip(m_display) < 0) {
        disconnectNow();
        return false;
    }
    return true;
}

void WaylandConnection::readEvents()
{
    if (!isConnected())
        return;
    // Reading may only be prepared while the queue is empty, so events already queued are
    // dispatched until it is. Each successful prepare must be paired with a read, which follows at
    // once.
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    if (wl_display_read_events(m_display) < 0 && errno != EAGAIN) {
        disconnectNow();
        return;
    }
    if (wl_display_dispatch_pending(m_display) < 0) {
        disconnectNow();
        return;
    }
    // The handlers just run may have queued requests of their own.
    flush();
}

void WaylandConnection::disconnectNow()
{
    if (!isConnected())
        return;
    // Set before the signal, so a slot that calls back into flush() or roundtrip() stops at
    // isConnected() and lost() is emitted once. The display itself is freed in the destructor.
    m_lost = true;
    qWarning().noquote() << "[Quellor Text] The compositor closed our Wayland connection:"
                         << std::strerror(wl_display_get_error(m_display));
    // A closed socket stays readable, so the notifier would otherwise fire without end.
    if (m_notifier)
        m_notifier->setEnabled(false);
    // The proxies die with the display; nothing may touch them afterwards.
    m_keyboard = nullptr;
    m_seat = nullptr;
    m_dataControl = nullptr;
    m_virtualKeyboards = nullptr;
    m_toplevels = nullptr;
    emit lost();
}
