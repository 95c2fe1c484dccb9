// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/database/history_dao.h"
#include "app/providers/state_holder.h"

#include <QFutureWatcher>
#include <QList>

#include <optional>

struct RecentHistory {
    bool loading = true;
    QList<TransformHistoryData> rows;
    std::optional<QString> error;
};

// The newest history rows, read when the holder is created and again after
// invalidate() (the writers call it once their inserts completed).
class RecentHistoryNotifier : public ValueHolder<RecentHistory> {
public:
    explicit RecentHistoryNotifier(HistoryDao& history);

    void invalidate();

private:
    HistoryDao& m_history;
    QFutureWatcher<QList<TransformHistoryData>> m_watcher;
};
