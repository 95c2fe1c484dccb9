// SPDX-License-Identifier: MIT
#include "halvark_core/usage/usage_summary_loader.h"

#include "app/core/exception_text.h"
#include "halvark_core/usage/usage_recorder.h"

#include <QFuture>
#include <QFutureWatcher>

namespace {

struct Loaded {
    UsageSummary summary;
    qsizetype eventCount = 0;
};

} // namespace

UsageSummaryLoader::UsageSummaryLoader(UsageRecorder& recorder, QObject* parent)
    : QObject(parent)
    , m_recorder(recorder)
{
}

void UsageSummaryLoader::setPeriod(UsagePeriod period)
{
    m_period = period;
    load();
}

void UsageSummaryLoader::load()
{
    const quint64 generation = ++m_generation;
    m_state = State::loading;
    m_error.clear();
    emit changed();

    QFuture<QList<UsageEvent>> events;
    try {
        events = m_recorder.query(usage_period::cutoff(m_period));
    } catch (...) {
        events = QtFuture::makeExceptionalFuture<QList<UsageEvent>>(std::current_exception());
    }
    // A hundred thousand events take a while to sum: a worker does it, never the UI thread.
    const QFuture<Loaded> summed =
        events.then(QtFuture::Launch::Async, [](const QList<UsageEvent>& list) {
            return Loaded{UsageSummary::of(list), list.size()};
        });
    // Watched by a child of the loader: a loader gone before the sum ends hears nothing (a
    // continuation whose context object died asserts in Qt 6.4).
    auto* watcher = new QFutureWatcher<Loaded>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        try {
            const Loaded loaded = watcher->result();
            m_summary = loaded.summary;
            m_eventCount = loaded.eventCount;
            m_state = State::loaded;
        } catch (...) {
            m_error = exceptionText(std::current_exception());
            m_state = State::failed;
        }
        emit changed();
    });
    watcher->setFuture(summed);
}
