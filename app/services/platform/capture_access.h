// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// What the desktop lets the hotkey's capture and paste-back do, as the host's backend
// found it. Only a blocking gap stops the hotkey; the others make it work in a lesser way.
struct CaptureAccess {
    enum class Gap {
        noDisplay,          // no X11 display at all (blocks)
        noXTest,            // no synthetic keys: no copy, no paste (blocks)
        waylandSession,     // XWayland: only X11 windows take part
        noXFixes,           // clipboard changes are polled instead of announced
        noActiveWindowHint, // no _NET_ACTIVE_WINDOW: paste goes to the focused window
        noGlobalShortcuts,  // Wayland: no portal for the hotkey; the trigger command instead
        noPrimarySelection, // Wayland: the highlighted text cannot be read
        noPasteKeys,        // Wayland: no way to send Ctrl+V; results stay on the clipboard
    };

    QString backend; // "X11", "Wayland"
    QList<Gap> gaps;

    static bool blocks(Gap gap);
    bool captureWorks() const;
    QList<Gap> blockingGaps() const;
    QList<Gap> degradingGaps() const;

    // As it crosses the accessibility channel: {"backend": text, "gaps": [names]}. Names
    // this build does not know are left out.
    QVariantMap toChannelValue() const;
    static CaptureAccess fromChannelValue(const QVariant& value);

    friend bool operator==(const CaptureAccess&, const CaptureAccess&) = default;
};

QString gapName(CaptureAccess::Gap gap);
std::optional<CaptureAccess::Gap> gapNamed(const QString& name);
