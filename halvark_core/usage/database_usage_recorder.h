// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/usage/usage_recorder.h"

class UsageDao;

// Usage events in the local database's usage_events table.
class DatabaseUsageRecorder : public UsageRecorder {
public:
    explicit DatabaseUsageRecorder(UsageDao& dao);

    QFuture<void> record(const UsageEvent& event) override;
    QFuture<QList<UsageEvent>> query(const std::optional<QDateTime>& since) override;
    QFuture<void> clear() override;

private:
    UsageDao& m_dao;
};
