// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>

struct wl_display;
struct wl_keyboard;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_foreign_toplevel_manager_v1;
struct zwp_virtual_keyboard_manager_v1;

// A Wayland connection of our own, beside Qt's, for the protocols Qt does not speak: the
// clipboard without focus (data-control), synthetic keys (virtual keyboard) and the list
// of windows (foreign toplevels). Its events are read on the event loop.
class WaylandConnection : public QObject {
    Q_OBJECT

public:
    // Connects to $WAYLAND_DISPLAY and learns what the compositor offers (two round trips).
    explicit WaylandConnection(QObject* parent = nullptr);
    ~WaylandConnection() override;

    bool isConnected() const { return m_display != nullptr && !m_lost; }
    wl_display* display() const { return m_display; }
    wl_seat* seat() const { return m_seat; }
    zwlr_data_control_manager_v1* dataControl() const { return m_dataControl; }
    std::uint32_t dataControlVersion() const { return m_dataControlVersion; }
    zwp_virtual_keyboard_manager_v1* virtualKeyboards() const { return m_virtualKeyboards; }
    zwlr_foreign_toplevel_manager_v1* toplevels() const { return m_toplevels; }
    // The seat keyboard's keymap in XKB's text form; empty while the seat has no keyboard.
    const QByteArray& seatKeymap() const { return m_seatKeymap; }

    // Sends what is queued; requests also go out before the event loop sleeps.
    void flush();
    // Waits for the compositor to handle everything sent so far, dispatching events.
    bool roundtrip();

signals:
    // The compositor closed the connection; every object on it is gone.
    void lost();

private:
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void onSeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void onSeatName(void* data, wl_seat* seat, const char* name);
    static void onKeymap(void* data, wl_keyboard* keyboard, std::uint32_t format, int fd,
                         std::uint32_t size);
    void readEvents();
    void disconnectNow();

    wl_display* m_display = nullptr;
    bool m_lost = false;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    zwlr_data_control_manager_v1* m_dataControl = nullptr;
    std::uint32_t m_dataControlVersion = 0;
    zwp_virtual_keyboard_manager_v1* m_virtualKeyboards = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_toplevels = nullptr;
    QByteArray m_seatKeymap;
    class QSocketNotifier* m_notifier = nullptr;
    QMetaObject::Connection m_aboutToBlock;
};
