// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/usage/usage_summary.h"

#include <QObject>
#include <QString>

class UsageRecorder;

// The usage summary of one period, read and summed away from the UI thread: the recorder
// answers from the database's thread and the sums are made on a worker. Each load replaces
// the one before; a load that ends after a newer one began (or after the loader has gone)
// is dropped.
class UsageSummaryLoader : public QObject {
    Q_OBJECT

public:
    enum class State { loading, failed, loaded };

    explicit UsageSummaryLoader(UsageRecorder& recorder, QObject* parent = nullptr);

    State state() const { return m_state; }
    bool isLoading() const { return m_state == State::loading; }
    UsagePeriod period() const { return m_period; }
    // After a failure: the error's text.
    const QString& error() const { return m_error; }
    // Once loaded: the period's events summed, and how many there were.
    const UsageSummary& summary() const { return m_summary; }
    qsizetype eventCount() const { return m_eventCount; }

    // Chooses the period and loads it.
    void setPeriod(UsagePeriod period);
    // Loads the current period again.
    void load();

signals:
    void changed();

private:
    UsageRecorder& m_recorder;
    UsagePeriod m_period = UsagePeriod::all;
    State m_state = State::loading;
    QString m_error;
    UsageSummary m_summary;
    qsizetype m_eventCount = 0;
    quint64 m_generation = 0;
};
