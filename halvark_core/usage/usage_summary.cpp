// SPDX-License-Identifier: MIT
#include "halvark_core/usage/usage_summary.h"

#include "app/core/enum_table.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Periods have no stored name; the table's name and label are both the chip's label.
constexpr EnumTable<UsagePeriod, 4> kPeriods{{{
    {UsagePeriod::twentyFourHours, u"24h", u"24h"},
    {UsagePeriod::sevenDays, u"7d", u"7d"},
    {UsagePeriod::thirtyDays, u"30d", u"30d"},
    {UsagePeriod::all, u"All", u"All"},
}}};

} // namespace

namespace usage_period {

// Built from kPeriods on the first call and kept for the life of the program, so the returned
// reference stays valid. The order is the table's, and UsageSummaryPanel relies on it to match its
// chips to periods by index.
const QList<UsagePeriod>& all()
{
    static const QList<UsagePeriod> periods = kPeriods.values();
    return periods;
}

QString label(UsagePeriod period)
{
    return kPeriods.label(period);
}

// Compares against every label without regard to case, so "7D" finds sevenDays. Text that matches
// no label, the empty string included, gives nullopt.
std::optional<UsagePeriod> fromLabel(QStringView text)
{
    for (const UsagePeriod period : all()) {
        if (label(period).compare(text, Qt::CaseInsensitive) == 0)
            return period;
    }
    return std::nullopt;
}

// Counts back a fixed number of seconds, not calendar days: sevenDays is 7 * 86400 = 604800. The
// result is therefore a moment at the same time of day in UTC, not a midnight.
std::optional<QDateTime> cutoff(UsagePeriod period, const QDateTime& now)
{
    switch (period) {
    case UsagePeriod::twentyFourHours:
        return now.toUTC().addSecs(-86400);
    case UsagePeriod::sevenDays:
        return now.toUTC().addSecs(-604800);
    case UsagePeriod::thirtyDays:
        return now.toUTC().addSecs(-2592000);
    case UsagePeriod::all:
        return std::nullopt;
    }
    Q_UNREACHABLE();
    return std::nullopt;
}

} // namespace usage_period

namespace {

void add(UsageBucket& bucket, const UsageEvent& event)
{
    bucket.inputTokens += event.inputTokens;
    bucket.outputTokens += event.outputTokens;
    bucket.cost += event.costUsd;
}

// A QHash has no dependable order, so equal costs are settled by key; without that, rows of the
// same cost could change places between loads.
QList<UsageBucket> sortedByCost(const QHash<QString, UsageBucket>& buckets)
{
    QList<UsageBucket> list = buckets.values();
    std::sort(list.begin(), list.end(), [](const UsageBucket& a, const UsageBucket& b) {
        return a.cost > b.cost || (a.cost == b.cost && a.key < b.key);
    });
    return list;
}

} // namespace

// Each event is counted three times: in the total, in its task's bucket and in its model's. The
// total's key stays empty, and an empty list gives zero totals and two empty lists.
UsageSummary UsageSummary::of(const QList<UsageEvent>& events)
{
    UsageSummary summary;
    QHash<QString, UsageBucket> byTask;
    QHash<QString, UsageBucket> byModel;
    for (const UsageEvent& event : events) {
        add(summary.total, event);
        // operator[] inserts a zeroed bucket the first time a label is seen, so the key has to be
        // filled in here.
        UsageBucket& task = byTask[event.taskLabel];
        task.key = event.taskLabel;
        add(task, event);
        UsageBucket& model = byModel[event.modelId];
        model.key = event.modelId;
        add(model, event);
    }
    summary.byTask = sortedByCost(byTask);
    summary.byModel = sortedByCost(byModel);
    return summary;
}

QString formatTokens(qint64 count)
{
    if (count >= 1000000)
        return QString::number(double(count) / 1000000, 'f', 1) + u'M';
    if (count < 1000)
        return QString::number(count);
    return QString::number(double(count) / 1000, 'f', 1) + u'K';
}

QString formatCost(double amount)
{
    // NaN fails every comparison, so it is tested for by name to get the short form. A zero cost
    // falls below a cent and reads "$0.0000".
    const bool cents = std::isnan(amount) || amount >= 0.01;
    return u'$' + QString::number(amount, 'f', cents ? 2 : 4);
}

QString formatBucket(const UsageBucket& bucket)
{
    return formatCost(bucket.cost) + u"  ("_s + formatTokens(bucket.inputTokens) + u" in / "_s +
           formatTokens(bucket.outputTokens) + u" out)"_s;
}
