// SPDX-License-Identifier: MIT
#pragma once

#include "app/providers/state_holder.h"
#include "app/services/platform/global_hotkey_facility.h"

#include <QList>
#include <QString>

#include <optional>

// The selection captured by the last hotkey press; the empty text when there is none.
class CapturedTextNotifier : public ValueHolder<QString> {
public:
    void clear() { replace(QString()); }
};

// True while a hotkey recorder captures keys: every hotkey is unregistered meanwhile.
class HotkeyRecordingNotifier : public ValueHolder<bool> {};

// Where the desktop answers after the registration (the shortcut portal): what it bound and
// refused of our hotkeys at its last answer; empty elsewhere.
class HotkeyAnswersNotifier : public ValueHolder<QList<HotkeyOutcome>> {};

// A counter the palette watches: each request is a new number.
class RequestCounterNotifier : public ValueHolder<qint64> {
public:
    void request() { replace(value() + 1); }
};

// The palette was opened for a fresh capture.
class PaletteShowRequestNotifier : public RequestCounterNotifier {};
// The palette should grow into the full window.
class PaletteExpandRequestNotifier : public RequestCounterNotifier {};

struct PaletteRunRequest {
    qint64 sequence = 0;
    QString transformId;
    bool skipPreview = false;
    friend bool operator==(const PaletteRunRequest&, const PaletteRunRequest&) = default;
};

// Run this transform on the captured text; each request carries a new sequence number.
class PaletteRunRequestNotifier : public ValueHolder<std::optional<PaletteRunRequest>> {
public:
    void request(const QString& transformId, bool skipPreview)
    {
        const qint64 sequence = value() ? value()->sequence + 1 : 1;
        replace(PaletteRunRequest{sequence, transformId, skipPreview});
    }
};
