// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/usage/usage_event.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

enum class UsagePeriod { twentyFourHours, sevenDays, thirtyDays, all };

namespace usage_period {
const QList<UsagePeriod>& all();
QString label(UsagePeriod period); // "24h", "7d", "30d", "All"
std::optional<UsagePeriod> fromLabel(QStringView label);
// The oldest moment inside the period, from `now` (UTC); none for all.
std::optional<QDateTime> cutoff(UsagePeriod period,
                                const QDateTime& now = QDateTime::currentDateTimeUtc());
} // namespace usage_period

struct UsageBucket {
    QString key; // the model id or the task label
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    double cost = 0;
};

// Totals and the per-model and per-task sums, each list costliest first.
struct UsageSummary {
    UsageBucket total;
    QList<UsageBucket> byTask;
    QList<UsageBucket> byModel;

    static UsageSummary of(const QList<UsageEvent>& events);
};

// "999", "1.0K", "1.2M".
QString formatTokens(qint64 count);
// "$1.23", "$0.0050": two decimals from a cent up, four below.
QString formatCost(double amount);
// A "By Task" / "By Model" row's value: "$0.0070  (1.2K in / 300 out)".
QString formatBucket(const UsageBucket& bucket);
