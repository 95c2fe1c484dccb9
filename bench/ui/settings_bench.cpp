// SPDX-License-Identifier: MIT
// The Settings pages under load, drawn offscreen.
//
//   settings_bench usage N    the Usage page over N recorded events in a real database:
//                             time from opening the page to its totals painted, and the
//                             longest event-loop gap meanwhile (how long a click or a
//                             repaint would have waited).
//   settings_bench picker N   the model picker over a listing of N models: each keystroke
//                             in its search field to the filtered list painted.
#include "app/core/database/app_database.h"
#include "app/core/database/usage_dao.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/settings/model_picker_dialog.h"
#include "halvark_core/settings/model_picker_list_model.h"
#include "halvark_core/usage/database_usage_recorder.h"
#include "halvark_core/usage/usage_settings_view.h"
#include "halvark_core/usage/usage_summary_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

QElapsedTimer g_clock;
// The optional third argument of main replaces this; insertEvents takes i % g_tasks, so it must
// stay at least 1.
int g_tasks = 300; // distinct task labels among the events

// Milliseconds with their fraction: 1,500,000 ns gives 1.5. The clock must have been started,
// which main does before any mode runs.
double nowMs()
{
    return double(g_clock.nsecsElapsed()) / 1e6;
}

// The interval between the timeouts of a 1 ms timer: the loop's longest stall.
class GapSampler : public QObject {
public:
    GapSampler()
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = nowMs();
            // The strict comparison keeps the earliest of equal gaps, and m_longestEnd is set
            // along with it so a report can place the stall in time.
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestEnd = now;
            }
            m_last = now;
        });
    }
    void start()
    {
        // Counting from the start call rather than from the first timeout makes a stall that
        // delays the very first tick show up as well.
        m_last = nowMs();
        m_longest = 0;
        m_timer.start();
    }
    double longestEnd() const { return m_longestEnd; }
    double stop()
    {
        m_timer.stop();
        // Time since the last timeout is included, so a stall still running when stop is called is
        // not lost.
        return std::max(m_longest, nowMs() - m_last);
    }

private:
    QTimer m_timer;
    double m_last = 0;
    double m_longest = 0;
    double m_longestEnd = 0;
};

// Notes when a paint of `target` (or of a widget inside it) has finished.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* target)
        : m_target(target)
    {
        // The filter sits on the application because a paint may go to any widget inside the
        // target, including ones created later. The target must outlive this object; callers
        // declare the watch after the widget's owner so that it is destroyed first.
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    void reset() { m_paintedAt = -1; }
    double paintedAt() const { return m_paintedAt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // While the paint is being delivered below, m_inside lets nested events through untouched,
        // so one paint is not timed inside another.
        if (m_inside || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != m_target && !m_target->isAncestorOf(widget))
            return false;
        // The paint itself, so that its end is what is timed.
        m_inside = true;
        // QWidget::event is protected, but the same virtual function is public in QObject, hence
        // the cast. Returning true afterwards stops Qt from delivering the event again, which
        // would paint twice.
        static_cast<QObject*>(widget)->event(event);
        m_inside = false;
        m_paintedAt = nowMs();
        return true;
    }

private:
    QWidget* m_target;
    // -1 means no paint since the last reset; nowMs never gives a negative value, so waiting for
    // >= 0 is enough.
    double m_paintedAt = -1;
    bool m_inside = false;
};

// Events as months of use leave them: a dozen models, a few hundred tasks.
void insertEvents(AppDatabase& database, int count)
{
    database
        .submit<void>([count](QSqlDatabase& db) {
            // A single transaction around the loop spares SQLite a commit per row, which would
            // dominate the set-up time for large counts.
            db.transaction();
            QSqlQuery insert(db);
            insert.prepare(u"INSERT INTO usage_events (timestamp, provider, model_id, "
                           u"input_tokens, output_tokens, cost_usd, task_label, extra) VALUES "
                           u"(?, ?, ?, ?, ?, ?, ?, ?)"_s);
            // Events are 150 s apart, 576 a day, so 115,200 of them fill the 200 days up to now.
            const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-200);
            for (int i = 0; i < count; ++i) {
                insert.addBindValue(start.addSecs(i * 150).toString(Qt::ISODateWithMs));
                insert.addBindValue(u"openai"_s);
                // The moduli differ so that the columns vary separately: event 20 gets model-8,
                // 220 input and 320 output tokens, and a cost of 0.0002.
                insert.addBindValue(QString(u"model-"_s + QString::number(i % 12)));
                insert.addBindValue(200 + i % 50);
                insert.addBindValue(300 + i % 70);
                insert.addBindValue(0.0001 * (i % 9));
                insert.addBindValue(QString(u"custom.task-"_s + QString::number(i % g_tasks)));
                insert.addBindValue(u"{}"_s);
                insert.exec();
            }
            db.commit();
        })
        .waitForFinished();
}

int usage(int count)
{
    // Declared first, so the directory is removed last, after the recorder and the database that
    // use it are gone.
    QTemporaryDir dir;
    AppDatabase database(dir.path());
    DatabaseUsageRecorder recorder(database.usage());
    insertEvents(database, count);

    std::printf("%-34s %10s %10s %10s %10s\n", "usage page", "events", "painted", "gap max",
                "gap/50ms");
    for (int run = 0; run < 3; ++run) {
        // Sampling begins before the view is built, so time spent in its constructor counts in
        // both the gap and the painted figure.
        GapSampler gaps;
        gaps.start();
        const double opened = nowMs();
        UsageSettingsView view(recorder);
        PaintWatch watch(view.panel()->totals());
        bool shown = false;
        double shownAt = 0;
        QObject::connect(view.panel(), &UsageSummaryPanel::totalsShown, &view, [&] {
            shown = true;
            shownAt = nowMs();
        });
        view.resize(560, 700);
        view.show();
        if (!QTest::qWaitFor([&] { return shown; }, 60000)) {
            std::fprintf(stderr, "the totals never showed\n");
            return 1;
        }
        // Paints seen before the totals arrived showed the page without them; dropping those makes
        // the next paint the one measured.
        watch.reset();
        (void)QTest::qWaitFor([&] { return watch.paintedAt() >= 0; }, 5000);
        const double painted = watch.paintedAt() - opened;
        // What follows the first paint (the rest of the page) counts too.
        QTest::qWait(300);
        const double gap = gaps.stop();
        // The last column is the gap in units of 50 ms: a gap of 120 ms prints 2.40.
        std::printf("%-34s %10d %8.1f ms %7.1f ms %10.2f\n", "open -> totals painted", count,
                    painted, gap, gap / 50.0);
        std::printf("    totals shown at %.1f ms; the longest gap ended at %.1f ms\n",
                    shownAt - opened, gaps.longestEnd() - opened);
    }
    return 0;
}

int picker(int count)
{
    QList<DiscoveredModel> models;
    for (int i = 0; i < count; ++i) {
        // For i = 20 this gives vendor-3/model-20-instruct. Every fourth model, 20 among them, has
        // no rate, so the list holds both priced and unpriced rows.
        const QString id =
            u"vendor-%1/model-%2-%3"_s.arg(i % 17).arg(i).arg(i % 3 ? u"instruct"_s : u"chat"_s);
        models.append({id, u"Vendor %1 Model %2"_s.arg(i % 17).arg(i),
                       i % 4 ? std::optional<ModelRate>(ModelRate{0.1 * (i % 30), 0.4 * (i % 30)})
                             : std::nullopt});
    }
    PricingCatalog catalog;
    ModelPickerDialog dialog(
        {AiProvider::openrouter, ModelTier::standard, ModelTierGroup::textVision, std::nullopt},
        [models](bool) {
            // The future is already finished when returned, so no network time enters the figures.
            QPromise<QList<DiscoveredModel>> promise;
            promise.start();
            promise.addResult(models);
            promise.finish();
            return promise.future();
        },
        catalog);
    dialog.show();
    // With an empty search the list must reach one row per model before any key is timed.
    if (!QTest::qWaitForWindowExposed(&dialog) ||
        !QTest::qWaitFor([&] { return dialog.listModel()->rowCount() == count; }, 10000)) {
        std::fprintf(stderr, "the listing never showed\n");
        return 1;
    }
    PaintWatch watch(dialog.list()->viewport());
    QTest::qWait(100);

    // What a user types: a vendor, a number, then deletes back and types a name.
    const QString typed = u"model-4"_s;
    QList<double> times;
    // Resetting before the press means only a paint caused after it can end the wait. The press
    // itself is inside the timed span.
    auto stroke = [&](const std::function<void()>& press) {
        watch.reset();
        const double start = nowMs();
        press();
        (void)QTest::qWaitFor([&] { return watch.paintedAt() >= 0; }, 2000);
        times.append(watch.paintedAt() - start);
    };
    QLineEdit* search = dialog.searchField();
    for (int round = 0; round < 5; ++round) {
        for (const QChar ch : typed)
            stroke([&] { QTest::keyClick(search, char(ch.unicode())); });
        // Deleting back to an empty field starts each round from the full list. Seven letters and
        // seven deletions over five rounds give 70 samples.
        for (int i = 0; i < typed.size(); ++i)
            stroke([&] { QTest::keyClick(search, Qt::Key_Backspace); });
    }
    std::sort(times.begin(), times.end());
    // With 70 sorted samples this is index 35, the upper of the two middle values.
    const double median = times.at(times.size() / 2);
    const double worst = times.last();
    std::printf("%-34s %10s %10s %10s %10s %10s\n", "model picker", "models", "keys", "median",
                "max", "max/16.7ms");
    // 16.7 ms is one frame at 60 Hz, so a worst keystroke of 33.4 ms prints 2.00.
    std::printf("%-34s %10d %10lld %7.2f ms %7.2f ms %10.2f\n", "keystroke -> list painted", count,
                qlonglong(times.size()), median, worst, worst / 16.7);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    g_clock.start();
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    // A missing or non-numeric count becomes 0, fails the checks below and ends in the help text
    // with exit code 2.
    const int count = args.value(2).toInt();
    if (args.size() > 3)
        g_tasks = std::max(1, args.value(3).toInt());
    if (mode == u"usage" && count > 0)
        return usage(count);
    if (mode == u"picker" && count > 0)
        return picker(count);
    std::fprintf(stderr, "usage: settings_bench usage N | picker N\n");
    return 2;
}
