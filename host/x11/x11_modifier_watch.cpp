// SPDX-License-Identifier: MIT
#include "host/x11/x11_modifier_watch.h"

#include "host/x11/x11_keymap.h"
#include "host/x11/x11_support.h"

#include <QDebug>

#include <cstdint>

namespace {

constexpr int kPollIntervalMs = 10;

bool anyDown(xcb_connection_t* c, const QList<xcb_keycode_t>& modifiers)
{
    const x11::Reply<xcb_query_keymap_reply_t> keys(
        xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (!keys)
        return false;
    // One bit per keycode, keycode 8 at byte 1 bit 0.
    for (const xcb_keycode_t code : modifiers) {
        if (keys->keys[code / 8] & (1u << (code % 8)))
            return true;
    }
    return false;
}

bool anyKeyDown(xcb_connection_t* c)
{
    const x11::Reply<xcb_query_keymap_reply_t> keys(
        xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (!keys)
        return false;
    for (const std::uint8_t byte : keys->keys) {
        if (byte != 0)
            return true;
    }
    return false;
}

} // namespace

X11ModifierWatch::X11ModifierWatch(QObject* parent)
    : QObject(parent)
{
}

bool X11ModifierWatch::anyModifierDown() const
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return false;
    return anyDown(c, X11Keymap::fetch(c).modifierKeycodes(false));
}

QFuture<bool> X11ModifierWatch::waitForRelease(int maxMs)
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return QtFuture::makeReadyFuture(true);
    // Every key, the hotkey's own included: a chord sent while it is still held goes to
    // whoever grabbed it (us) instead of the focused window. Lock keys that are on are not
    // held, so they do not count.
    return x11::pollUntil(this, kPollIntervalMs, maxMs, [c] { return !anyKeyDown(c); })
        .then(this, [maxMs](bool released) {
            if (!released)
                qInfo("[Quellor Text] Keys still held after %d ms; no keystroke sent", maxMs);
            return released;
        });
}
