// SPDX-License-Identifier: MIT
#include "host/x11/xtest_keystroke_simulator.h"

#include "host/terminal_windows.h"
#include "host/x11/x11_active_window.h"
#include "host/x11/x11_keymap.h"
#include "host/x11/x11_support.h"

#include <QDebug>
#include <QPromise>
#include <QTimer>

#include <X11/keysym.h>
#include <xcb/xtest.h>

using namespace Qt::StringLiterals;

namespace {

// Some programs (Chromium among them) miss a key that is released at once.
constexpr int kHoldMs = 50;
// A temporarily mapped key keeps its symbol this long after the release, so the target
// has read the key events before the mapping changes back.
constexpr int kRemapGraceMs = 100;
constexpr int kPasteFocusWaitMs = 300;

} // namespace

XTestKeystrokeSimulator::XTestKeystrokeSimulator(X11ActiveWindow& activeWindow,
                                                 QStringList extraTerminalClasses, QObject* parent)
    : QObject(parent)
    , m_activeWindow(activeWindow)
    , m_extraTerminalClasses(std::move(extraTerminalClasses))
{
}

// The timers that would release the keys and restore the mapping have this object as their context
// and die with it, so both are done here. The keys go up first, while the borrowed keycode still
// carries its letter.
XTestKeystrokeSimulator::~XTestKeystrokeSimulator()
{
    releaseHeldKeys();
    returnBorrowedKey();
}

void XTestKeystrokeSimulator::setExtraTerminalClasses(QStringList classes)
{
    m_extraTerminalClasses = std::move(classes);
}

bool XTestKeystrokeSimulator::hasXTest()
{
    // The answer is kept whichever way it falls, so the warning appears once. A missing connection
    // counts as no extension.
    if (!m_hasXTest) {
        xcb_connection_t* c = x11::connection();
        m_hasXTest = c && x11::hasExtension(c, "XTEST");
        if (!*m_hasXTest)
            qWarning("[Quellor Text] The X server offers no XTEST extension: copy and paste "
                     "keystrokes cannot be sent");
    }
    return *m_hasXTest;
}

QFuture<void> XTestKeystrokeSimulator::simulateCopy()
{
    if (!hasXTest())
        return QtFuture::makeReadyFuture();
    // The continuation itself returns a future, and unwrap flattens the two, so the caller's
    // future finishes only after the chord is released. The last step drops the bool: a copy that
    // was never sent looks the same to the caller as one that was.
    return m_modifierWatch.waitForRelease()
        .then(this,
              [this](bool released) {
                  return released ? sendChord(Action::copy) : QtFuture::makeReadyFuture(false);
              })
        .unwrap()
        .then([](bool) {});
}

QFuture<bool> XTestKeystrokeSimulator::simulatePaste()
{
    if (!hasXTest())
        return QtFuture::makeReadyFuture(false);
    // Read once, so the later checks compare with the same window even if the tracker remembers
    // another one meanwhile. 0 means that no window is remembered, and the paste then goes to
    // whichever window is active.
    const std::uint32_t target = m_activeWindow.rememberedWindow();
    const auto targetActive = [this, target] {
        return target == 0 || m_activeWindow.activeWindow() == target;
    };
    QFuture<bool> focused = target == 0 ? QtFuture::makeReadyFuture(true)
                                        : m_activeWindow.waitUntilActive(target, kPasteFocusWaitMs);
    // Focus comes first, then the wait for the keys, then focus again right before sending. Each
    // failed step answers false and sends nothing.
    return focused
        .then(this,
              [this, targetActive](bool active) {
                  if (!active) {
                      qInfo("[Quellor Text] Not pasting: the window the text belongs in is "
                            "not active");
                      return QtFuture::makeReadyFuture(false);
                  }
                  return m_modifierWatch.waitForRelease()
                      .then(this,
                            [this, targetActive](bool released) {
                                if (!released)
                                    return QtFuture::makeReadyFuture(false);
                                // The user may have switched windows while holding a key.
                                if (!targetActive()) {
                                    qInfo("[Quellor Text] Not pasting: the focus moved to "
                                          "another window");
                                    return QtFuture::makeReadyFuture(false);
                                }
                                return sendChord(Action::paste);
                            })
                      .unwrap();
              })
        .unwrap();
}

QFuture<bool> XTestKeystrokeSimulator::sendChord(Action action)
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return QtFuture::makeReadyFuture(false);
    // Judged by the window that is active now, since that is the one the key events reach.
    const bool terminal = terminal_windows::isTerminal(
        m_activeWindow.windowClass(m_activeWindow.activeWindow()), m_extraTerminalClasses);
    const xcb_keysym_t letter = action == Action::copy ? XK_c : XK_v;

    const X11Keymap keymap = X11Keymap::fetch(c);
    // The left key is preferred and the right one stands in when the layout lacks it. Shift
    // matters only for a terminal, so a layout without it can still serve other windows.
    const auto control = keymap.keycodeOf(XK_Control_L) ? keymap.keycodeOf(XK_Control_L)
                                                        : keymap.keycodeOf(XK_Control_R);
    const auto shift =
        keymap.keycodeOf(XK_Shift_L) ? keymap.keycodeOf(XK_Shift_L) : keymap.keycodeOf(XK_Shift_R);
    if (!control || (terminal && !shift)) {
        qWarning("[Quellor Text] The keyboard layout has no Control or Shift key to send");
        return QtFuture::makeReadyFuture(false);
    }

    // A layout without Latin letters (Greek, Cyrillic as the only group) has no key for the
    // letter: map it onto an unused keycode for the moment, as xdotool does.
    returnBorrowedKey();
    std::optional<xcb_keycode_t> key = keymap.keycodeOf(letter);
    if (!key) {
        const auto spare = keymap.spareKeycode();
        if (!spare) {
            qWarning("[Quellor Text] The keyboard layout has no key for the shortcut letter "
                     "and no free keycode to borrow");
            return QtFuture::makeReadyFuture(false);
        }
        const int width = keymap.keysymsPerKeycode();
        // The letter fills every column of the keycode, so neither Shift nor the active layout
        // group changes what the key means. A width of 4 gives four copies of the letter.
        const QList<xcb_keysym_t> symbols(width, letter);
        // The checked request waits for the server's verdict, so a refusal is noticed before any
        // key goes down.
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_change_keyboard_mapping_checked(
                                     c, 1, *spare, std::uint8_t(width), symbols.constData()));
        if (error) {
            std::free(error);
            qWarning("[Quellor Text] Could not map the shortcut letter onto a free keycode");
            return QtFuture::makeReadyFuture(false);
        }
        // Set only after the server accepted the mapping, so returnBorrowedKey() never clears a
        // keycode that was not changed here.
        m_borrowedKey = spare;
        m_borrowedWidth = width;
        key = spare;
    }

    // The list is about to be replaced. Keys of an earlier chord still in it must go up first, or
    // their codes would be lost and they would stay down.
    releaseHeldKeys();
    // Press order matters: the modifiers have to be down before the letter arrives. A terminal
    // paste presses Control, Shift, V and later releases V, Shift, Control.
    m_heldKeys = {*control};
    if (terminal)
        m_heldKeys.append(*shift);
    m_heldKeys.append(*key);
    for (const xcb_keycode_t code : std::as_const(m_heldKeys))
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    // xcb only queues requests; without the flush the hold time could start before the server has
    // seen the presses.
    xcb_flush(c);

    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // The future finishes when the keys go up, without waiting for the borrowed keycode to be
    // returned. Its true says that the events were sent, not that the target acted on them.
    QTimer::singleShot(kHoldMs, this, [this, promise] {
        releaseHeldKeys();
        if (m_borrowedKey)
            QTimer::singleShot(kRemapGraceMs, this, &XTestKeystrokeSimulator::returnBorrowedKey);
        promise->addResult(true);
        promise->finish();
    });
    return promise->future();
}

void XTestKeystrokeSimulator::releaseHeldKeys()
{
    xcb_connection_t* c = x11::connection();
    if (!c || m_heldKeys.isEmpty())
        return;
    // Reverse order lets go of the letter while its modifiers are still down.
    for (auto it = m_heldKeys.crbegin(); it != m_heldKeys.crend(); ++it)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    // An empty list makes a further call do nothing, so the timer, the next chord and the
    // destructor can all call this.
    m_heldKeys.clear();
    xcb_flush(c);
}

void XTestKeystrokeSimulator::returnBorrowedKey()
{
    xcb_connection_t* c = x11::connection();
    if (!c || !m_borrowedKey)
        return;
    // A row without symbols leaves the keycode unused, as it was before it was borrowed. The width
    // must match the one it was mapped with, so that every column is cleared.
    const QList<xcb_keysym_t> none(m_borrowedWidth, XCB_NO_SYMBOL);
    xcb_change_keyboard_mapping(c, 1, *m_borrowedKey, std::uint8_t(m_borrowedWidth),
                                none.constData());
    m_borrowedKey.reset();
    xcb_flush(c);
}
