// SPDX-License-Identifier: MIT
// Presses keys on a KWin session through its fake-input protocol, as if on a keyboard: the
// desktop's global shortcuts see them, and so does the focused window. The KDE end-to-end
// test uses it where no virtual-keyboard protocol is offered. KWin advertises the protocol
// only to trusted clients (the test session turns its checks off).
//
//   kwin_fake_keys key:ctrl+shift+comma type:upper sleep:300 key:enter
//
// key: presses the modifiers, then the key, and lets go in reverse; type: types lowercase
// letters, digits and spaces; sleep: waits so many milliseconds. Keys are named by their
// place on a US keyboard (evdev codes): the layout in use decides what they produce.
#include "fake-input-client.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/input-event-codes.h>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <wayland-client.h>

namespace {

// Turns command-line steps into key events and sends them to the compositor one at a time. main
// connects, lets the registry callback fill Globals, authenticates and then runs the arguments
// from left to right. Names go through keyCode to evdev codes, and Keyboard sends the presses and
// releases with a wait after each. The first step that can't be understood ends the run, though
// what earlier steps sent has already taken effect. Exit status 1 means no display or no protocol,
// 2 a bad step.
struct Globals {
    org_kde_kwin_fake_input* fakeInput = nullptr;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version)
{
    auto* globals = static_cast<Globals*>(data);
    // Keys came with version 4.
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        // Binds version 4 even if the compositor offers a higher one. With an older offer
        // fakeInput stays null, which main reports as a missing protocol.
        globals->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

// Needed although it does nothing: libwayland aborts when an event arrives for a null listener
// entry.
void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

// Tries the named keys, then f1 to f12, then single characters; the rest, uppercase letters
// included, gives nullopt. Both key: names and type: characters are looked up here.
std::optional<uint32_t> keyCode(const std::string& name)
{
    static const std::map<std::string, uint32_t> kNamed{{"ctrl", KEY_LEFTCTRL},
                                                        {"shift", KEY_LEFTSHIFT},
                                                        {"alt", KEY_LEFTALT},
                                                        {"meta", KEY_LEFTMETA},
                                                        {"enter", KEY_ENTER},
                                                        {"esc", KEY_ESC},
                                                        {"tab", KEY_TAB},
                                                        {"space", KEY_SPACE},
                                                        {"backspace", KEY_BACKSPACE},
                                                        {"comma", KEY_COMMA},
                                                        {"period", KEY_DOT},
                                                        {"slash", KEY_SLASH},
                                                        {"semicolon", KEY_SEMICOLON},
                                                        {"minus", KEY_MINUS},
                                                        {"equal", KEY_EQUAL},
                                                        {"f4", KEY_F4},
                                                        {"down", KEY_DOWN},
                                                        {"up", KEY_UP}};
    if (const auto found = kNamed.find(name); found != kNamed.end())
        return found->second;
    static const uint32_t kFunctionKeys[] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4,  KEY_F5,  KEY_F6,
                                             KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12};
    // A lone "f" is too short for this and is found among the letters. For "f10" atoi reads 10,
    // and index 9 holds KEY_F10; "f13" is out of range and fails the size test below.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        const int number = std::atoi(name.c_str() + 1);
        if (number >= 1 && number <= 12)
            return kFunctionKeys[number - 1];
    }
    if (name.size() != 1)
        return std::nullopt;
    // Evdev numbers letters by their place on the keyboard, not by the alphabet, so the two arrays
    // are paired by index and must keep the same order: 'e' is at index 2, as is KEY_E.
    static const char kLetters[] = "qwertyuiopasdfghjklzxcvbnm";
    static const uint32_t kLetterCodes[] = {
        KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O, KEY_P, KEY_A, KEY_S, KEY_D,
        KEY_F, KEY_G, KEY_H, KEY_J, KEY_K, KEY_L, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M};
    // strchr also matches the terminating zero, which would give index 26, one past the last code;
    // the second test keeps that out.
    if (const char* letter = std::strchr(kLetters, name[0]); letter && name[0] != '\0')
        return kLetterCodes[letter - kLetters];
    // The codes for 1 to 9 are consecutive, so '3' gives KEY_1 + 2, which is KEY_3. Zero follows 9
    // in evdev and needs its own case.
    if (name[0] >= '1' && name[0] <= '9')
        return KEY_1 + uint32_t(name[0] - '1');
    if (name[0] == '0')
        return KEY_0;
    if (name[0] == ' ')
        return KEY_SPACE;
    return std::nullopt;
}

// Owns neither pointer: main destroys the input object and disconnects after the last step.
class Keyboard {
public:
    Keyboard(wl_display* display, org_kde_kwin_fake_input* input)
        : m_display(display)
        , m_input(input)
    {
    }

    // The list order is the press order, so modifiers must come first. Three codes make six
    // events, at least 90 ms with the pauses in send().
    void press(const std::vector<uint32_t>& codes)
    {
        for (const uint32_t code : codes)
            send(code, WL_KEYBOARD_KEY_STATE_PRESSED);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            send(*code, WL_KEYBOARD_KEY_STATE_RELEASED);
    }

private:
    void send(uint32_t code, uint32_t state)
    {
        org_kde_kwin_fake_input_keyboard_key(m_input, code, state);
        // Waits until the compositor has handled the request, so the pause starts from there and
        // not while the event still sits in the client's buffer.
        wl_display_roundtrip(m_display);
        // Clients read the keys in their own time; a short pause keeps the order they see.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }

    wl_display* m_display;
    org_kde_kwin_fake_input* m_input;
};

} // namespace

int main(int argc, char* argv[])
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("kwin_fake_keys: no Wayland display\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    // The compositor announces its globals in answer to get_registry; after this roundtrip
    // onGlobal has seen them, and only then does a null fakeInput mean anything.
    wl_display_roundtrip(display);
    if (!globals.fakeInput) {
        std::fputs("kwin_fake_keys: the compositor offers no fake-input protocol (version 4) to "
                   "this client\n",
                   stderr);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(globals.fakeInput, "kwin_fake_keys", "end-to-end tests");
    wl_display_roundtrip(display);
    Keyboard keyboard(display, globals.fakeInput);
    int status = 0;
    for (int i = 1; i < argc && status == 0; ++i) {
        const std::string step = argv[i];
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (step.rfind("key:", 0) == 0) {
            std::vector<uint32_t> codes;
            std::string rest = step.substr(4);
            size_t start = 0;
            // Also runs with start equal to the length, so "ctrl+" yields "ctrl" and then an empty
            // name, which is reported as unknown. For "ctrl+a" plus is 4, start becomes 5, and the
            // second name reaches to the end.
            while (start <= rest.size()) {
                const size_t plus = rest.find('+', start);
                const std::string name = rest.substr(
                    start, plus == std::string::npos ? std::string::npos : plus - start);
                const auto code = keyCode(name);
                if (!code) {
                    std::fprintf(stderr, "kwin_fake_keys: unknown key %s\n", name.c_str());
                    status = 2;
                    break;
                }
                codes.push_back(*code);
                if (plus == std::string::npos)
                    break;
                start = plus + 1;
            }
            // The chord is sent only when all its names are known, so a bad name never leaves a
            // modifier held down.
            if (status == 0)
                keyboard.press(codes);
        } else if (step.rfind("type:", 0) == 0) {
            for (const char character : step.substr(5)) {
                const auto code = keyCode(std::string(1, character));
                if (!code) {
                    std::fprintf(stderr, "kwin_fake_keys: cannot type %c\n", character);
                    status = 2;
                    break;
                }
                // Each character is released before the next is looked up; a bad one stops the
                // step with those before it already typed.
                keyboard.press({*code});
            }
        } else if (step.rfind("sleep:", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.substr(6))));
        } else {
            std::fprintf(stderr, "kwin_fake_keys: not a step: %s\n", argv[i]);
            status = 2;
        }
    }
    // Reached after a bad step too. The objects go before their connection, and the roundtrip gets
    // the queued requests handled before the disconnect.
    org_kde_kwin_fake_input_destroy(globals.fakeInput);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
