// SPDX-License-Identifier: MIT
// Benchmarks of the preferences and the database, run by bench/run.
//
//   state_bench settings FILE      writes a full preferences file once, then (in later
//                                  runs) prints the microseconds this process took to
//                                  read every setting into its holders
//   state_bench read-rows DIR N    fills a database with N history and N usage rows and
//                                  prints the time of recentHistory() and allEvents(),
//                                  and the longest stall of the event loop meanwhile
//   state_bench inserts DIR N      N inserts, each awaited: prints inserts per second

#include "app/core/database/app_database.h"
#include "app/core/database/history_dao.h"
#include "app/core/database/usage_dao.h"
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/providers/ordered_set_notifier.h"
#include "app/providers/transform_hotkeys_notifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Gives the later timed run something in every holder to parse. The 20 presets and 10 hotkeys
// written here are the exact counts settingsCommand() checks for, so change both places together.
void writeFullPreferences(const QString& path)
{
    // Declared before the notifiers that are built on it, so it is destroyed after them.
    PreferencesStore store(path);
    AppSettingsNotifier settings(store, QLocale(u"de_DE"_s));
    settings.setHotkey(KeyChord::create(KeyboardKey::logical(Qt::Key_Comma),
                                        QStringList{u"control"_s, u"shift"_s}));
    settings.setPaletteSize({640, 480});
    settings.setPalettePosition(PalettePosition::topRight);
    settings.setModelTierOverride(ModelTier::advanced);
    settings.setTranslationLanguages({u"de"_s, u"fr"_s, u"ja"_s, u"es"_s});
    CustomPresetsNotifier presets(store);
    // Multiples of 3 get a path and the others get none, so presets 0, 3, ... 18 (seven of the 20)
    // cover the optional field being set.
    for (int i = 0; i < 20; ++i)
        presets.add(u"Preset %1"_s.arg(i), u"Do the thing number %1 carefully"_s.arg(i),
                    i % 3 ? std::nullopt : std::optional<QString>(u"/home/u/notes/%1.md"_s.arg(i)),
                    ModelTier::standard);
    TransformHotkeysNotifier hotkeys(store);
    // Qt's letter key codes are consecutive, so i = 0..9 gives Alt+A to Alt+J, each a distinct
    // chord. The flag alternates, true for even i.
    for (int i = 0; i < 10; ++i)
        hotkeys.setFor(
            {u"case.%1"_s.arg(i),
             KeyChord::create(KeyboardKey::logical(Qt::Key_A + i), QStringList{u"alt"_s}),
             i % 2 == 0});
    PinnedTransformsNotifier pinned(store);
    pinned.toggle(u"case.upper"_s);
    pinned.toggle(u"dev.json_format"_s);
    ExpandedGroupsNotifier groups(store);
    groups.setExpanded({u"caseConversion"_s, u"developer"_s});
}

// The first call for a path only creates the file and prints nothing. Measuring takes a second
// process, so the timed reads start from holders that have loaded nothing yet. An existing file is
// never rewritten here.
int settingsCommand(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        writeFullPreferences(path);
        return 0;
    }
    QElapsedTimer timer;
    // Started before the store is constructed, so the figure covers opening the store as well as
    // building the five holders from it.
    timer.start();
    PreferencesStore store(path);
    AppSettingsNotifier settings(store);
    CustomPresetsNotifier presets(store);
    TransformHotkeysNotifier hotkeys(store);
    PinnedTransformsNotifier pinned(store);
    ExpandedGroupsNotifier groups(store);
    const qint64 us = timer.nsecsElapsed() / 1000;
    // Runs after the clock has been read, so it costs nothing in the figure. A file with other
    // counts yields exit code 1 and no number, rather than a time for a smaller load.
    if (presets.value().size() != 20 || hotkeys.value().size() != 10)
        return 1;
    std::printf("%lld\n", us);
    return 0;
}

// Waits for `future` in an event loop with a 1 ms timer; returns the milliseconds taken
// and stores the longest gap between timer ticks (how long the loop was blocked).
template <typename T>
double awaitMeasured(QFuture<T> future, double& longestStallMs)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer sinceTick;
    sinceTick.start();
    // Reset on each call, so a caller can pass the same variable for several measurements.
    longestStallMs = 0;
    QTimer ticker;
    ticker.setInterval(1);
    // The gap includes the timer's own interval: an idle loop reports about 1 ms, while one
    // blocked for 12 ms between two ticks reports at least 12.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    ticker.start();
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    // Connected before setFuture() so that the finished signal cannot be missed; without it
    // loop.exec() would never return. A future that is already done still reports through the
    // event loop, after exec() has started.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    loop.exec();
    return double(total.nsecsElapsed()) / 1e6;
}

// Fills both tables in one submitted job, waits for it, then times the two reads one after the
// other. Nothing here empties the directory first, and the row count printed for allEvents() is
// that of the result, not N.
int readRowsCommand(const QString& directory, int rows)
{
    AppDatabase database(directory);
    database
        .submit<void>([rows](QSqlDatabase& db) {
            // One transaction spans both tables, so 2 * N inserts share a single commit instead of
            // each paying for its own.
            db.transaction();
            QSqlQuery history(db);
            history.prepare(u"INSERT INTO transform_history (transform_id, transform_name, "
                            u"input_text, output_text, input_length, output_length, created_at) "
                            u"VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
            QSqlQuery usage(db);
            usage.prepare(u"INSERT INTO usage_events (timestamp, provider, model_id, "
                          u"input_tokens, output_tokens, cost_usd, task_label, extra) VALUES "
                          u"(?, ?, ?, ?, ?, ?, ?, ?)"_s);
            const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
            // 42 characters repeated 4 times make 168. The text is plain ASCII, so toUpper() keeps
            // the length and text.size() serves for both length columns.
            const QString text = u"Some selected text of an ordinary length. "_s.repeated(4);
            for (int i = 0; i < rows; ++i) {
                // Rows lie one minute apart, so row 1440 falls on 2 January. The history row
                // stores local time without an offset, the usage row the same instant in UTC.
                const QDateTime at = start.addSecs(i * 60);
                // Values bind by position, so these calls must follow the column order in
                // prepare(). After exec() the next addBindValue() starts again at the first
                // placeholder, which lets one prepared query serve every row.
                history.addBindValue(u"case.upper"_s);
                history.addBindValue(u"UPPERCASE"_s);
                history.addBindValue(text);
                history.addBindValue(text.toUpper());
                history.addBindValue(text.size());
                history.addBindValue(text.size());
                history.addBindValue(at.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s));
                history.exec();
                usage.addBindValue(at.toUTC().toString(Qt::ISODateWithMs));
                usage.addBindValue(u"openai"_s);
                usage.addBindValue(u"gpt-4o-mini"_s);
                // The remainders vary the figures within fixed ranges: 200 to 249 input tokens,
                // 300 to 369 output tokens and a cost of 0 to 0.0008.
                usage.addBindValue(200 + i % 50);
                usage.addBindValue(300 + i % 70);
                usage.addBindValue(0.0001 * (i % 9));
                usage.addBindValue(u"tone.formal"_s);
                usage.addBindValue(u"{}"_s);
                usage.exec();
            }
            db.commit();
        })
        .waitForFinished();
    double stall = 0;
    const double recent = awaitMeasured(database.history().recentHistory(), stall);
    std::printf("recentHistory over %d rows: %.1f ms (event loop stalled at most %.1f ms)\n", rows,
                recent, stall);
    QList<UsageEventRow> events;
    // Kept in a variable because the row count is read from it after the wait; the copy handed to
    // awaitMeasured() shares the same result.
    QFuture<QList<UsageEventRow>> all = database.usage().allEvents();
    const double allMs = awaitMeasured(all, stall);
    std::printf("allEvents over %d rows: %.1f ms, %lld rows (event loop stalled at most %.1f ms)\n",
                rows, allMs, qint64(all.result().size()), stall);
    return 0;
}

// Waiting inside the loop keeps one insert in flight at a time, so the rate reflects the full
// round trip of each call. For example, 1000 inserts in 0.5 s print 2000.
int insertsCommand(const QString& directory, int count)
{
    AppDatabase database(directory);
    database.history().recentHistory(1).waitForFinished(); // open and migrate first
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        database.history()
            .insertRecord(u"input %1"_s.arg(i), u"OUTPUT %1"_s.arg(i), u"case.upper"_s,
                          u"UPPERCASE"_s)
            .waitForFinished();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%.0f\n", count / seconds);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Must exist before arguments() is read and before awaitMeasured() runs its timer and event
    // loop.
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The sizes include the program name and must match exactly. An N that is not a number becomes
    // 0 through toInt(), which runs the command with no rows.
    if (args.size() == 3 && args[1] == u"settings")
        return settingsCommand(args[2]);
    if (args.size() == 4 && args[1] == u"read-rows")
        return readRowsCommand(args[2], args[3].toInt());
    if (args.size() == 4 && args[1] == u"inserts")
        return insertsCommand(args[2], args[3].toInt());
    std::fprintf(stderr, "usage: state_bench settings FILE | read-rows DIR N | inserts DIR N\n");
    return 2;
}
