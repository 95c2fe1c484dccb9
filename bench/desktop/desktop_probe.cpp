// SPDX-License-Identifier: MIT
// An X client that plays the user at the desktop for the benchmarks: it focuses the editor
// that holds a selection, presses the palette hotkey through XTest and times how long the
// palette window takes to be mapped, then closes the palette the way a window manager's
// close button does and waits until it is gone, so the next press captures again.
//
//   desktop_probe presses COUNT EDITOR_WINDOW [SETTLE_MS]
//
// Prints one line per press on stdout: the milliseconds from sending the chord to the
// MapNotify of the window titled "Quellor Text" (or of the window manager's frame around
// it), as seen on the root window. Diagnostics go to stderr; the exit status is non-zero
// when a press or a close did not complete in time.

#include <X11/keysym.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPaletteTitle = "Quellor Text";
constexpr auto kMapTimeout = std::chrono::seconds(5);
constexpr auto kHideTimeout = std::chrono::seconds(3);
constexpr auto kActivateTimeout = std::chrono::seconds(3);

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T* raw)
{
    return Reply<T>(raw, &std::free);
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Desktop {
public:
    Desktop()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_netActiveWindow = atom("_NET_ACTIVE_WINDOW");
        m_netWmName = atom("_NET_WM_NAME");
        m_utf8String = atom("UTF8_STRING");
        m_wmProtocols = atom("WM_PROTOCOLS");
        m_wmDeleteWindow = atom("WM_DELETE_WINDOW");
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }
    ~Desktop() { xcb_disconnect(m_c); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool connected() const { return xcb_connection_has_error(m_c) == 0; }

    bool hasXTest()
    {
        auto ext = reply(xcb_query_extension_reply(
            m_c, xcb_query_extension(m_c, std::strlen("XTEST"), "XTEST"), nullptr));
        return ext && ext->present;
    }

    std::optional<xcb_keycode_t> keycodeOf(xcb_keysym_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto map = reply(xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, std::uint8_t(count)), nullptr));
        if (!map)
            return std::nullopt;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
        const int width = map->keysyms_per_keycode;
        for (int column = 0; column < width; ++column) {
            for (int i = 0; i < count; ++i) {
                if (syms[i * width + column] == keysym)
                    return xcb_keycode_t(setup->min_keycode + i);
            }
        }
        return std::nullopt;
    }

    // Asks the window manager to activate the window, as a pager would, and waits until
    // it reports the window active.
    bool activate(xcb_window_t window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_netActiveWindow;
        message.data.data32[0] = 2; // from a pager: obeyed at once
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_c);
        const auto deadline = Clock::now() + kActivateTimeout;
        while (Clock::now() < deadline) {
            if (activeWindow() == window)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Sends Ctrl+Shift+Comma through XTest: every key down, the comma up first, then the
    // modifiers, as a hand usually lets go.
    void pressChord(const std::vector<xcb_keycode_t>& keys)
    {
        for (const xcb_keycode_t key : keys)
            xcb_test_fake_input(m_c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                                0);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            xcb_test_fake_input(m_c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                                0);
        xcb_flush(m_c);
    }

    // Drops the events that arrived before a press, so only its own maps count.
    void drainEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c))
            std::free(event);
    }

    // Waits for the MapNotify of a top-level window that is, or holds, the palette. Returns
    // the top-level mapped (the frame when a window manager reparents) and the palette.
    std::optional<std::pair<xcb_window_t, xcb_window_t>> waitForPaletteMap(Clock::time_point start,
                                                                           double* elapsedMs)
    {
        const auto deadline = Clock::now() + kMapTimeout;
        while (Clock::now() < deadline) {
            xcb_generic_event_t* raw = nextEvent(deadline);
            if (!raw)
                continue;
            const double at = millisecondsSince(start);
            auto event = reply(raw);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
            if (const auto palette = findPalette(map->window, 3)) {
                *elapsedMs = at;
                return std::make_pair(map->window, *palette);
            }
        }
        return std::nullopt;
    }

    // Closes the palette as a window manager's close button does (WM_DELETE_WINDOW) and
    // waits until it is no longer viewable.
    bool closeAndWait(xcb_window_t palette)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = palette;
        message.type = m_wmProtocols;
        message.data.data32[0] = m_wmDeleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, palette, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_c);
        const auto deadline = Clock::now() + kHideTimeout;
        while (Clock::now() < deadline) {
            auto attributes = reply(xcb_get_window_attributes_reply(
                m_c, xcb_get_window_attributes(m_c, palette), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto r = reply(xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_window_t activeWindow()
    {
        auto r = reply(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, m_root, m_netActiveWindow, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        if (!r || xcb_get_property_value_length(r.get()) < 4)
            return XCB_WINDOW_NONE;
        return *static_cast<xcb_window_t*>(xcb_get_property_value(r.get()));
    }

    std::string textProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        auto r = reply(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, property, type, 0, 256), nullptr));
        if (!r || r->type == XCB_ATOM_NONE)
            return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                           std::size_t(xcb_get_property_value_length(r.get())));
    }

    bool isPalette(xcb_window_t window)
    {
        return textProperty(window, m_netWmName, m_utf8String) == kPaletteTitle ||
               textProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == kPaletteTitle;
    }

    // The window itself or one of its descendants, a few levels down (openbox puts the
    // client directly inside its frame).
    std::optional<xcb_window_t> findPalette(xcb_window_t window, int depth)
    {
        if (isPalette(window))
            return window;
        if (depth == 0)
            return std::nullopt;
        auto tree = reply(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr));
        if (!tree)
            return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (const auto found = findPalette(children[i], depth - 1))
                return found;
        }
        return std::nullopt;
    }

    xcb_generic_event_t* nextEvent(Clock::time_point deadline)
    {
        if (xcb_generic_event_t* event = xcb_poll_for_event(m_c))
            return event;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return nullptr;
        pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
        poll(&fd, 1, int(left.count()) + 1);
        return xcb_poll_for_event(m_c);
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_netActiveWindow = XCB_ATOM_NONE;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8String = XCB_ATOM_NONE;
    xcb_atom_t m_wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t m_wmDeleteWindow = XCB_ATOM_NONE;
};

int presses(int count, xcb_window_t editor, int settleMs)
{
    Desktop desktop;
    if (!desktop.connected()) {
        std::fprintf(stderr, "desktop_probe: cannot connect to the X server\n");
        return 1;
    }
    if (!desktop.hasXTest()) {
        std::fprintf(stderr, "desktop_probe: the X server has no XTEST extension\n");
        return 1;
    }
    std::vector<xcb_keycode_t> chord;
    for (const xcb_keysym_t keysym :
         {xcb_keysym_t(XK_Control_L), xcb_keysym_t(XK_Shift_L), xcb_keysym_t(XK_comma)}) {
        const auto key = desktop.keycodeOf(keysym);
        if (!key) {
            std::fprintf(stderr, "desktop_probe: no keycode for keysym 0x%x\n", keysym);
            return 1;
        }
        chord.push_back(*key);
    }

    for (int i = 1; i <= count; ++i) {
        if (!desktop.activate(editor)) {
            std::fprintf(stderr, "desktop_probe: press %d: the editor 0x%x did not become active\n",
                         i, editor);
            return 1;
        }
        // Let the editor take the focus, and the program put back the clipboard it saved
        // for the previous capture, before the next press.
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        desktop.drainEvents();
        const Clock::time_point start = Clock::now();
        desktop.pressChord(chord);
        double elapsed = 0;
        const auto mapped = desktop.waitForPaletteMap(start, &elapsed);
        if (!mapped) {
            std::fprintf(
                stderr,
                "desktop_probe: press %d: no window titled \"%s\" was mapped within %lld s\n", i,
                kPaletteTitle,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::seconds>(kMapTimeout).count()));
            return 1;
        }
        std::printf("%.3f\n", elapsed);
        std::fflush(stdout);
        if (!desktop.closeAndWait(mapped->second)) {
            std::fprintf(stderr,
                         "desktop_probe: press %d: the palette 0x%x stayed mapped after a close "
                         "request\n",
                         i, mapped->second);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "presses") == 0) {
        const int count = std::atoi(argv[2]);
        const auto editor = xcb_window_t(std::strtoul(argv[3], nullptr, 0));
        const int settleMs = argc >= 5 ? std::atoi(argv[4]) : 200;
        if (count > 0 && editor != 0 && settleMs >= 0)
            return presses(count, editor, settleMs);
    }
    std::fprintf(stderr, "usage: desktop_probe presses COUNT EDITOR_WINDOW [SETTLE_MS]\n");
    return 2;
}
