// SPDX-License-Identifier: MIT
#include "host/x11/x11_hotkey_facility.h"

#include "app/core/records/hid_usage_table.h"
#include "app/services/platform/chord_label.h"
#include "host/x11/x11_keymap.h"
#include "host/x11/x11_keysyms.h"
#include "host/x11/x11_support.h"

#include <QCoreApplication>
#include <QDebug>

#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// XKB event kinds (xkbType, the second byte of an XKB event).
constexpr std::uint8_t kXkbNewKeyboardNotify = 0;
constexpr std::uint8_t kXkbMapNotify = 1;
// The core error code of a grab that another client holds.
constexpr std::uint8_t kBadAccess = 10;
// The eight core modifier bits; above them sit mouse buttons and the XKB group.
constexpr std::uint16_t kModifierBits = 0xff;
// Auto-repeat starts after a delay well under this; a press later than this after the last
// event of a key that still counts as down means its release was lost (focus change,
// grab by another client), so the press is a new one.
constexpr xcb_timestamp_t kLostReleaseMs = 1000;

struct ModifierName {
    const char16_t* name;
    std::uint16_t mask;
};
// "fn" is absent: the Fn key is handled by the keyboard itself and never reaches X11, so
// a stored chord that names it is grabbed without it.
constexpr ModifierName kModifiers[] = {
    {u"control", XCB_MOD_MASK_CONTROL}, {u"alt", XCB_MOD_MASK_1},
    {u"shift", XCB_MOD_MASK_SHIFT},     {u"meta", XCB_MOD_MASK_4},
    {u"capsLock", XCB_MOD_MASK_LOCK},
};

std::optional<xcb_keycode_t> physicalKeycode(std::uint32_t usage)
{
    const auto evdev = hid_usage::toEvdev(usage);
    // X keycodes are evdev codes shifted by 8 and fit a byte.
    if (!evdev || *evdev + 8 > 255)
        return std::nullopt;
    return xcb_keycode_t(*evdev + 8);
}

// Every subset of the bits in mask, the empty one included.
QList<std::uint16_t> subsetsOf(std::uint16_t mask)
{
    QList<std::uint16_t> subsets;
    for (std::uint16_t subset = mask;; subset = (subset - 1) & mask) {
        subsets.append(subset);
        if (subset == 0)
            break;
    }
    return subsets;
}

} // namespace

X11HotkeyFacility::X11HotkeyFacility(QObject* parent)
    : QObject(parent)
    , m_connection(x11::connection())
{
    m_regrabTimer.setSingleShot(true);
    connect(&m_regrabTimer, &QTimer::timeout, this, &X11HotkeyFacility::regrabAll);
    if (!m_connection)
        return;
    m_root = x11::rootWindow(m_connection);
    const x11::Reply<xcb_query_extension_reply_t> xkb(xcb_query_extension_reply(
        m_connection, xcb_query_extension(m_connection, 9, "XKEYBOARD"), nullptr));
    if (xkb && xkb->present)
        m_xkbEventBase = xkb->first_event;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotkeyFacility::~X11HotkeyFacility()
{
    if (!m_connection)
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Registration& registration : std::as_const(m_registrations))
        ungrab(registration.grab);
    xcb_flush(m_connection);
}

QString X11HotkeyFacility::describe(const KeyChord& chord)
{
    QStringList parts;
    for (const QString& name : chord_label::effectiveModifiers(chord))
        parts.append(chord_label::modifierLabel(name));
    std::optional<std::uint32_t> qtKey;
    if (chord.key.kind == KeyboardKey::Kind::logical) {
        qtKey = chord.key.code;
    } else if (xcb_connection_t* c = x11::connection()) {
        // A physical key reads as what the current layout prints on it.
        if (const auto keycode = physicalKeycode(chord.key.code))
            qtKey = x11::qtKeyForKeysym(X11Keymap::fetch(c).keysym(*keycode, 0));
    }
    parts.append(qtKey ? chord_label::keyLabel(*qtKey)
                       : u"key 0x"_s + QString::number(chord.key.code, 16).toUpper());
    return parts.join(u'+');
}

X11HotkeyFacility::Grab X11HotkeyFacility::resolve(const KeyChord& chord, const X11Keymap& keymap,
                                                   QString* error) const
{
    Grab result;
    for (const QString& name : chord.modifiers.value_or(QStringList())) {
        if (name == u"fn")
            continue;
        const auto* modifier = std::find_if(std::begin(kModifiers), std::end(kModifiers),
                                            [&](const ModifierName& m) { return name == m.name; });
        if (modifier == std::end(kModifiers)) {
            *error = u"%1 names an unknown modifier key \"%2\""_s.arg(describe(chord), name);
            return {};
        }
        result.modifiers |= modifier->mask;
    }

    if (chord.key.kind == KeyboardKey::Kind::physical) {
        const auto keycode = physicalKeycode(chord.key.code);
        if (!keycode || *keycode < keymap.minKeycode() || *keycode > keymap.maxKeycode()) {
            *error = u"%1 uses a key this keyboard does not have"_s.arg(describe(chord));
            return {};
        }
        result.keycode = *keycode;
    } else {
        const auto keysym = x11::keysymForQtKey(chord.key.code);
        if (!keysym) {
            *error = u"%1 uses a key that cannot be a global hotkey"_s.arg(describe(chord));
            return {};
        }
        const auto keycode = keymap.keycodeOf(*keysym);
        if (!keycode) {
            *error =
                u"%1 uses a key that is not on the current keyboard layout"_s.arg(describe(chord));
            return {};
        }
        result.keycode = *keycode;
    }

    // NumLock and ScrollLock sit on whichever ModN the layout gives them.
    const std::uint16_t locks = XCB_MOD_MASK_LOCK | keymap.modifierMaskOf(XK_Num_Lock) |
                                keymap.modifierMaskOf(XK_Scroll_Lock);
    result.ignoredLocks = locks & ~result.modifiers;
    return result;
}

QString X11HotkeyFacility::grab(const Grab& grab, const QString& description)
{
    const QList<std::uint16_t> variants = subsetsOf(grab.ignoredLocks);
    QList<xcb_void_cookie_t> cookies;
    // All requests first, then the checks: one round trip instead of eight.
    // Not owner_events: a press is reported to the root even while one of our own windows
    // has the focus, so the chord behaves the same everywhere.
    for (const std::uint16_t locks : variants) {
        cookies.append(xcb_grab_key_checked(m_connection, 0, m_root, grab.modifiers | locks,
                                            grab.keycode, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC));
    }
    std::optional<std::uint8_t> failure;
    for (const xcb_void_cookie_t& cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            if (!failure || error->error_code == kBadAccess)
                failure = error->error_code;
            std::free(error);
        }
    }
    if (!failure)
        return {};
    // Ungrabbing a combination another client holds does not touch that client's grab.
    ungrab(grab);
    xcb_flush(m_connection);
    if (*failure == kBadAccess)
        return u"%1 is already taken by another program"_s.arg(description);
    return u"%1 could not be registered (X error %2)"_s.arg(description).arg(*failure);
}

void X11HotkeyFacility::ungrab(const Grab& grab)
{
    if (grab.keycode == 0)
        return;
    for (const std::uint16_t locks : subsetsOf(grab.ignoredLocks))
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | locks);
}

X11HotkeyFacility::Registration* X11HotkeyFacility::findChord(const KeyChord& chord)
{
    // The identifier does not matter: two chords with the same key and modifiers are one
    // grab. The order of the modifier names does not either.
    const auto sameModifiers = [](const KeyChord& a, const KeyChord& b) {
        return chord_label::effectiveModifiers(a) == chord_label::effectiveModifiers(b);
    };
    for (Registration& registration : m_registrations) {
        if (registration.chord.key == chord.key && sameModifiers(registration.chord, chord))
            return &registration;
    }
    return nullptr;
}

X11HotkeyFacility::Grab X11HotkeyFacility::prepare(const KeyChord& chord, QString* error)
{
    const Grab wanted = resolve(chord, X11Keymap::fetch(m_connection), error);
    if (!error->isEmpty())
        return {};
    for (const Registration& registration : std::as_const(m_registrations)) {
        // Another of our chords that lands on the same key and modifiers (a logical and a
        // physical spelling of one key): X would silently give it to the later one.
        if (registration.grab.keycode == wanted.keycode &&
            registration.grab.modifiers == wanted.modifiers) {
            *error = u"%1 is already used by the hotkey %2"_s.arg(describe(chord),
                                                                  describe(registration.chord));
            return {};
        }
    }
    return wanted;
}

QFuture<void> X11HotkeyFacility::probeHotkey(const KeyChord& chord)
{
    const auto fail = [](const QString& message) {
        return QtFuture::makeExceptionalFuture<void>(HotkeyRegistrationError(message));
    };
    if (!m_connection)
        return fail(u"global hotkeys need an X11 display"_s);
    if (findChord(chord))
        return QtFuture::makeReadyFuture();
    QString error;
    const Grab wanted = prepare(chord, &error);
    if (error.isEmpty())
        error = grab(wanted, describe(chord));
    if (!error.isEmpty())
        return fail(error);
    ungrab(wanted);
    xcb_flush(m_connection);
    return QtFuture::makeReadyFuture();
}

QFuture<void> X11HotkeyFacility::registerHotkey(const KeyChord& chord,
                                                std::function<void()> onPressed)
{
    const auto fail = [](const QString& message) {
        qWarning().noquote() << "[Quellor Text] Hotkey not registered:" << message;
        return QtFuture::makeExceptionalFuture<void>(HotkeyRegistrationError(message));
    };
    if (!m_connection)
        return fail(u"global hotkeys need an X11 display"_s);
    if (!onPressed)
        return fail(u"%1 has no action"_s.arg(describe(chord)));

    if (Registration* existing = findChord(chord)) {
        existing->onPressed = std::move(onPressed);
        existing->chord = chord;
        return QtFuture::makeReadyFuture();
    }

    QString error;
    const Grab wanted = prepare(chord, &error);
    if (!error.isEmpty())
        return fail(error);
    error = grab(wanted, describe(chord));
    if (!error.isEmpty())
        return fail(error);
    m_registrations.append({m_nextId++, chord, std::move(onPressed), wanted});
    return QtFuture::makeReadyFuture();
}

QFuture<void> X11HotkeyFacility::unregisterHotkey(const KeyChord& chord)
{
    if (Registration* registration = findChord(chord)) {
        ungrab(registration->grab);
        xcb_flush(m_connection);
        const quint64 id = registration->id;
        m_registrations.removeIf([id](const Registration& r) { return r.id == id; });
    }
    return QtFuture::makeReadyFuture();
}

void X11HotkeyFacility::regrabAll()
{
    const X11Keymap keymap = X11Keymap::fetch(m_connection);
    for (Registration& registration : m_registrations) {
        QString error;
        const Grab wanted = resolve(registration.chord, keymap, &error);
        if (error.isEmpty() && wanted == registration.grab)
            continue;
        ungrab(registration.grab);
        registration.grab = {};
        if (error.isEmpty())
            error = grab(wanted, describe(registration.chord));
        if (error.isEmpty()) {
            registration.grab = wanted;
            continue;
        }
        // Kept registered: a later layout may bring the key back.
        qWarning().noquote() << "[Quellor Text] Hotkey inactive after a keyboard layout change:"
                             << error;
    }
    xcb_flush(m_connection);
}

bool X11HotkeyFacility::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        keyPressed(reinterpret_cast<const xcb_key_press_event_t*>(event));
    } else if (type == XCB_KEY_RELEASE) {
        keyReleased(reinterpret_cast<const xcb_key_release_event_t*>(event));
    } else if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        if (mapping->request != XCB_MAPPING_POINTER)
            m_regrabTimer.start(0);
    } else if (m_xkbEventBase != 0 && type == m_xkbEventBase) {
        const std::uint8_t xkbType = event->pad0;
        if (xkbType == kXkbNewKeyboardNotify || xkbType == kXkbMapNotify)
            m_regrabTimer.start(0);
    }
    // Never swallow the event: Qt takes the user time from this key press, and without it
    // our windows could not take the focus afterwards.
    return false;
}

void X11HotkeyFacility::keyPressed(const xcb_key_press_event_t* event)
{
    if (event->event != m_root)
        return;
    const std::uint16_t state = event->state & kModifierBits;
    for (const Registration& registration : std::as_const(m_registrations)) {
        const Grab& g = registration.grab;
        if (g.keycode == 0 || g.keycode != event->detail ||
            (state & ~g.ignoredLocks) != g.modifiers)
            continue;
        KeyState& key = m_keyStates[event->detail];
        const bool repeat = (key.down && event->time - key.lastEvent < kLostReleaseMs) ||
                            (!key.down && key.lastRelease == event->time);
        key.down = true;
        key.lastEvent = event->time;
        if (repeat)
            return;
        m_lastPressTime = event->time;
        // Queued: the handler may show windows or grab the keyboard, which must not happen
        // inside Qt's event dispatch of the very key press.
        QMetaObject::invokeMethod(
            this,
            [this, id = registration.id] {
                for (const Registration& r : std::as_const(m_registrations)) {
                    if (r.id == id) {
                        // A copy: the handler may unregister its own chord.
                        const std::function<void()> handler = r.onPressed;
                        handler();
                        return;
                    }
                }
            },
            Qt::QueuedConnection);
        return;
    }
}

void X11HotkeyFacility::keyReleased(const xcb_key_release_event_t* event)
{
    const auto it = m_keyStates.find(event->detail);
    if (it == m_keyStates.end())
        return;
    it->down = false;
    it->lastEvent = event->time;
    it->lastRelease = event->time;
}
