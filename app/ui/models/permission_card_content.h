// SPDX-License-Identifier: MIT
#pragma once

#include "app/providers/async_value.h"
#include "app/services/platform/capture_access.h"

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

PermissionCardContent permissionCardContent(const AsyncValue<CaptureAccess>& status);

// What is missing and what to do about it.
QString gapAdvice(CaptureAccess::Gap gap);
