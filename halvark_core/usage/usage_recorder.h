// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/usage/usage_event.h"

#include <QFuture>
#include <QList>

#include <optional>

// Where AI usage events go and come back from.
class UsageRecorder {
public:
    virtual ~UsageRecorder() = default;

    virtual QFuture<void> record(const UsageEvent& event) = 0;
    // Events not older than `since` (all without it), newest first.
    virtual QFuture<QList<UsageEvent>> query(const std::optional<QDateTime>& since) = 0;
    virtual QFuture<void> clear() = 0;
};
