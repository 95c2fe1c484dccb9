// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/primary_selection.h"
#include "host/x11/x11_support.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>
#include <xcb/xcb.h>

class X11ActiveWindow;

// The PRIMARY selection: what most X11 programs (GTK, Qt, browsers, terminals) publish as
// soon as text is highlighted. It is read without a keystroke and without touching the
// clipboard, but only when it belongs to the active window's program: any client may own
// PRIMARY, and a stale one from another program is not what the user means.
class X11PrimarySelection final : public QObject,
                                  public PrimarySelection,
                                  private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // A read that has not arrived whole by then gives the empty text.
    static constexpr int kReadDeadlineMs = 2000;

    explicit X11PrimarySelection(X11ActiveWindow& activeWindow, QObject* parent = nullptr);
    ~X11PrimarySelection() override;

    Reach reach() const override { return Reach::anyTime; }
    // True when PRIMARY's owner window and the active window belong to one X client.
    bool belongsToActiveWindow() const override;
    // The selection as text, fetched on the event loop; a read still running gives way to
    // the new one (it answers the empty text).
    QFuture<QString> read() override;

    // The X client a window belongs to: the resource-id base of the connection that made it.
    static std::uint32_t clientOf(xcb_connection_t* c, xcb_window_t window);

private:
    struct Transfer;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool ensureRequestor(xcb_connection_t* c);
    void ask(xcb_connection_t* c, xcb_atom_t target);
    void onSelectionNotify(xcb_connection_t* c, const xcb_selection_notify_event_t& event);
    void onPropertyNotify(xcb_connection_t* c, const xcb_property_notify_event_t& event);
    // The transfer property's value, deleted as it is read.
    x11::Reply<xcb_get_property_reply_t> takeProperty(xcb_connection_t* c) const;
    void finish(const QString& text);

    X11ActiveWindow& m_activeWindow;
    // Our own input-only window that receives the converted selection.
    xcb_window_t m_requestor = XCB_WINDOW_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    std::unique_ptr<Transfer> m_transfer;
};
