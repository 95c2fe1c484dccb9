// SPDX-License-Identifier: MIT
#pragma once

// A second X client for the tests: it plays the other programs on the desktop (a window
// to copy from or paste into, a program holding a hotkey, a layout switcher), on its own
// connection so the code under test cannot see it through Qt.

#include "host/x11/x11_keymap.h"
#include "host/x11/x11_support.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <xcb/xcb.h>

struct TestKeyEvent {
    xcb_window_t window = 0;
    xcb_keycode_t keycode = 0;
    std::uint16_t state = 0;
    bool press = false;
};

class X11TestClient {
public:
    X11TestClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~X11TestClient() { xcb_disconnect(m_connection); }
    X11TestClient(const X11TestClient&) = delete;
    X11TestClient& operator=(const X11TestClient&) = delete;

    bool isConnected() const { return xcb_connection_has_error(m_connection) == 0; }
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    X11Keymap keymap() const { return X11Keymap::fetch(m_connection); }
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym) const
    {
        return keymap().keycodeOf(keysym).value_or(0);
    }

    // The X error code of the grab, 0 when it succeeded.
    int grabKey(xcb_keycode_t keycode, std::uint16_t modifiers)
    {
        return check(xcb_grab_key_checked(m_connection, 0, m_root, modifiers, keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    void ungrabKey(xcb_keycode_t keycode, std::uint16_t modifiers)
    {
        check(xcb_ungrab_key_checked(m_connection, keycode, m_root, modifiers));
    }

    // Replaces the symbols of one key (and waits until the server has them).
    void setKeySymbols(xcb_keycode_t keycode, const QList<xcb_keysym_t>& symbols)
    {
        const int width = keymap().keysymsPerKeycode();
        QList<xcb_keysym_t> row = symbols;
        row.resize(width, XCB_NO_SYMBOL);
        check(xcb_change_keyboard_mapping_checked(m_connection, 1, keycode, std::uint8_t(width),
                                                  row.constData()));
    }
    QList<xcb_keysym_t> keySymbols(xcb_keycode_t keycode) const
    {
        const X11Keymap map = keymap();
        QList<xcb_keysym_t> symbols;
        for (int column = 0; column < map.keysymsPerKeycode(); ++column)
            symbols.append(map.keysym(keycode, column));
        return symbols;
    }

    // A mapped top-level window with the given WM_CLASS that reports its key events.
    xcb_window_t createWindow(const QByteArray& instance, const QByteArray& windowClass)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const std::uint32_t values[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                        XCB_EVENT_MASK_FOCUS_CHANGE};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 100, 100, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          values);
        const QByteArray wmClass = instance + '\0' + windowClass + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, std::uint32_t(wmClass.size()), wmClass.constData());
        xcb_map_window(m_connection, window);
        sync();
        return window;
    }
    // Whether a window manager has taken the window in (it sets WM_STATE on its clients).
    bool isManaged(xcb_window_t window) const
    {
        const xcb_atom_t wmState = x11::atom(m_connection, "WM_STATE");
        const x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, wmState, XCB_ATOM_ANY, 0, 0),
            nullptr));
        return reply && reply->type != XCB_ATOM_NONE;
    }
    // A child window inside a top-level one, for the focus walk.
    xcb_window_t createChild(xcb_window_t parent)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, parent, 10, 10, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(m_connection, window);
        sync();
        return window;
    }
    void destroyWindow(xcb_window_t window)
    {
        xcb_destroy_window(m_connection, window);
        sync();
    }
    void focus(xcb_window_t window)
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        sync();
    }

    // Key events that arrived at our windows and were not taken yet.
    QList<TestKeyEvent> takeKeyEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                m_keyEvents.append({key->event, key->detail, key->state, type == XCB_KEY_PRESS});
            }
            std::free(event);
        }
        return std::exchange(m_keyEvents, {});
    }
    // The first key press at the window, waiting up to 5 s while Qt's events are handled.
    std::optional<TestKeyEvent> waitForKeyPress(xcb_window_t window)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            m_keyEvents += takeKeyEvents();
            while (!m_keyEvents.isEmpty()) {
                const TestKeyEvent event = m_keyEvents.takeFirst();
                if (event.press && event.window == window)
                    return event;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QTest::qSleep(10);
        }
        return std::nullopt;
    }

    // The press of one key at the window, skipping the others (the modifiers before it).
    std::optional<TestKeyEvent> waitForKeyPress(xcb_window_t window, xcb_keycode_t keycode)
    {
        while (const auto event = waitForKeyPress(window)) {
            if (event->keycode == keycode)
                return event;
        }
        return std::nullopt;
    }

    void sync()
    {
        x11::Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    int check(xcb_void_cookie_t cookie)
    {
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        const int code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    QList<TestKeyEvent> m_keyEvents;
};

// Runs xdotool (or another helper) to its end; true when it succeeded.
inline bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline bool xdotool(const QStringList& arguments)
{
    return runTool(QStringLiteral("xdotool"), arguments);
}

inline QString windowArgument(xcb_window_t window)
{
    return QString::number(window);
}
