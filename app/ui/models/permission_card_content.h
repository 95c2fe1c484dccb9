// SPDX-License-Identifier: MIT
#pragma once

#include "app/providers/async_value.h"
#include "app/services/platform/capture_access.h"
#include "app/services/platform/global_hotkey_facility.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the permission card shows for the state of capture access: one of three panels,
// and for each gap the desktop has, what is missing and what to do, in plain words.
struct PermissionCardContent {
    enum class Panel { checking, needsAccess, granted };

    Panel panel = Panel::checking;
    QString title;
    QString body;          // below the title; empty when none
    QStringList findings;  // one paragraph per gap: blocking ones first
    QString actionLabel;   // the button, empty when none
    bool checking = false; // a check runs (the button waits)

    friend bool operator==(const PermissionCardContent&, const PermissionCardContent&) = default;
};

// hotkeyAnswers: what the desktop bound and refused of our hotkeys, where it answers for
// them (the shortcut portal); shown among the findings.
PermissionCardContent permissionCardContent(const AsyncValue<CaptureAccess>& status,
                                            const QList<HotkeyOutcome>& hotkeyAnswers = {});

// What is missing and what to do about it.
QString gapAdvice(CaptureAccess::Gap gap);
