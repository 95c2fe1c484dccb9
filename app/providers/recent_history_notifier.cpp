// SPDX-License-Identifier: MIT
#include "app/providers/recent_history_notifier.h"

#include "app/core/database/database_error.h"

// Runs the history read as a future and turns its end into one new value, with rows on success or
// a message on a DatabaseError; until then the previous value stays. The handler is connected
// before the first read starts.
RecentHistoryNotifier::RecentHistoryNotifier(HistoryDao& history)
    : m_history(history)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        RecentHistory next;
        next.loading = false;
        try {
            // result() rethrows what the read threw, hence the try block.
            next.rows = m_watcher.result();
        } catch (const DatabaseError& error) {
            next.error = error.message();
        }
        replace(std::move(next));
    });
    invalidate();
}

void RecentHistoryNotifier::invalidate()
{
    // A newer read replaces an older one still running.
    m_watcher.setFuture(m_history.recentHistory());
}
