// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/message_exception.h"
#include "app/core/records/key_chord.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <utility>

// Why a chord could not be grabbed, in words for the log and the settings.
class HotkeyRegistrationError : public MessageException<HotkeyRegistrationError> {
public:
    using MessageException::MessageException;
};

// What a chord is for, for desktops that list the shortcuts programs bind (the portal's
// global shortcuts): a stable id and a description the user reads in their settings.
struct HotkeyPurpose {
    QString id;
    QString description;
};

// What a desktop that binds chords later than the call (the portal binds the whole set
// at once, and binds it again when it comes back) answered for one of them.
struct HotkeyOutcome {
    QString purposeId;
    KeyChord chord;
    bool bound = false;
    QString why; // when not bound, in words for the log
    // When bound: the trigger in the desktop's own words ("Ctrl+<"), where it says.
    QString desktopTrigger;
};

// Chords pressed anywhere on the desktop, also while another program has the focus.
class GlobalHotkeyFacility {
public:
    using OutcomeHandler = std::function<void(const HotkeyOutcome&)>;

    virtual ~GlobalHotkeyFacility() = default;

    // Where the desktop answers later than registerHotkey, each answer goes to the handler
    // (one at a time; an empty one stops it). Desktops that answer at once never call it.
    virtual void setOutcomeHandler(OutcomeHandler handler) { Q_UNUSED(handler); }
    // Completes once the desktop has answered every registration made so far.
    virtual QFuture<void> settled() { return QtFuture::makeReadyFuture(); }

    // As below, with what the chord is for; desktops that show it override this one.
    virtual QFuture<void> registerHotkey(const KeyChord& chord, const HotkeyPurpose& purpose,
                                         std::function<void()> onPressed)
    {
        Q_UNUSED(purpose);
        return registerHotkey(chord, std::move(onPressed));
    }

    // Grabs the chord; onPressed runs on the event loop for every press. Fails with a
    // HotkeyRegistrationError (another program holds the chord, the key is unknown).
    virtual QFuture<void> registerHotkey(const KeyChord& chord,
                                         std::function<void()> onPressed) = 0;
    // Releases a chord registered before; a chord that is not registered is ignored.
    virtual QFuture<void> unregisterHotkey(const KeyChord& chord) = 0;
    // Whether the chord could be registered now, failing as registerHotkey would; nothing
    // stays grabbed. A chord this program holds already counts as free.
    virtual QFuture<void> probeHotkey(const KeyChord& chord) = 0;
};
