// SPDX-License-Identifier: MIT
// The Usage page over the real database: the summary panel's states, periods and reset
// with its confirmation, a hundred thousand events, and a reset that meets a load.
#include "app/core/database/app_database.h"
#include "app/core/database/usage_dao.h"
#include "halvark_core/settings/confirm_dialog.h"
#include "halvark_core/usage/database_usage_recorder.h"
#include "halvark_core/usage/usage_settings_view.h"
#include "halvark_core/usage/usage_summary_loader.h"
#include "halvark_core/usage/usage_summary_panel.h"
#include "tests/support/await_future.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds one event. The token defaults let tests that look only at cost or period leave them out.
// The provider is fixed, even for the event whose model is "claude", so what tells events apart is
// time, model, task, cost and tokens. Input and output tokens share a type, so swapping them would
// still compile.
UsageEvent usageEvent(const QDateTime& at, const QString& model, const QString& task, double cost,
                      qint64 in = 100, qint64 out = 50)
{
    return {at, AiProvider::openai, model, in, out, cost, task, {}};
}

// Many events in one transaction, as months of use leave them: the models and tasks a
// user has, costs from a fraction of a cent up.
void insertMany(AppDatabase& database, int count, int tasks, int models)
{
    // Waits for the job, so the rows are in place when the function returns and a view made next
    // can read them.
    database
        .submit<void>([count, tasks, models](QSqlDatabase& db) {
            // Without one transaction around the loop, SQLite would commit each insert by itself,
            // which is far slower for a hundred thousand rows.
            db.transaction();
            QSqlQuery insert(db);
            insert.prepare(u"INSERT INTO usage_events (timestamp, provider, model_id, "
                           u"input_tokens, output_tokens, cost_usd, task_label, extra) VALUES "
                           u"(?, ?, ?, ?, ?, ?, ?, ?)"_s);
            // Events lie 150 s apart, so 100,000 of them span about 173.6 days: the newest is some
            // 26 days old and none lies in the future. A much larger count would pass the present,
            // and i * 150 overflows an int beyond about 14.3 million.
            const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-200);
            for (int i = 0; i < count; ++i) {
                insert.addBindValue(start.addSecs(i * 150).toString(Qt::ISODateWithMs));
                insert.addBindValue(u"openai"_s);
                // The explicit QString matters where + gives a string builder instead of a string,
                // which a QVariant does not take.
                insert.addBindValue(QString(u"model-"_s + QString::number(i % models)));
                insert.addBindValue(200 + i % 50);
                insert.addBindValue(300 + i % 70);
                // Costs run through 0 to 0.0008 in rounds of nine, so every ninth event is free.
                // The hundred-thousand-event test sums the same formula for its expected total;
                // change both together.
                insert.addBindValue(0.0001 * (i % 9));
                // tasks and models must be above zero for the remainder, and count at least as
                // large as each for every name to occur.
                insert.addBindValue(QString(u"task."_s + QString::number(i % tasks)));
                insert.addBindValue(u"{}"_s);
                insert.exec();
            }
            db.commit();
        })
        .waitForFinished();
}

// A recorder whose reads fail, as a database that cannot be opened does.
class FailingRecorder : public UsageRecorder {
public:
    // Recording and clearing succeed at once, so a failure seen with this recorder can only come
    // from reading.
    QFuture<void> record(const UsageEvent&) override { return QtFuture::makeReadyFuture(); }
    QFuture<QList<UsageEvent>> query(const std::optional<QDateTime>&) override
    {
        // The exception travels inside an already finished future and is rethrown when the result
        // is taken, not thrown out of query() itself. Its text is what the page shows after
        // "Error: ".
        return QtFuture::makeExceptionalFuture<QList<UsageEvent>>(
            std::make_exception_ptr(std::runtime_error("disk I/O error")));
    }
    QFuture<void> clear() override { return QtFuture::makeReadyFuture(); }
};

// Waits for the confirmation in the view's window, with qWaitFor's default limit of 5 s. Returns
// null after a warning if none became visible, even when a hidden dialog was found.
ConfirmDialog* resetDialog(QWidget* view)
{
    ConfirmDialog* found = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        found = view->window()->findChild<ConfirmDialog*>(u"resetUsageDialog"_s);
        return found && found->isVisible();
    });
    if (!shown)
        qWarning("the reset dialog did not open");
    return shown ? found : nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it, so every
// test starts with an empty database in a folder of its own. A test usually records its events
// first, then calls showView() and waits with loaded() before it looks at the panel.
class TestUsagePage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noUsageYet();
    void totalsByTaskAndByModel();
    void tasksShowTheNamesUsersKnow();
    void periodChipsLoadTheirPeriod();
    void resetAsksFirst();
    void aHundredThousandEventsLoadOffTheUiThread();
    void aResetWhileASummaryLoadsLeavesNothingStale();
    void aFailedReadShowsItsError();
    void aResetThatFailsSaysSoAndKeepsTheUsage();

private:
    void showView(UsageTaskNames taskNames = {});
    // Valid only after showView(): until then there is no view to ask.
    UsageSummaryPanel* panel() const { return m_view->panel(); }
    // Waits until the panel has left loading.
    bool loaded() const
    {
        // True means only that no load is running: it returns at once when none was started, and a
        // load that failed counts as well. False means 20 s went by.
        return QTest::qWaitFor([this] { return !panel()->loader()->isLoading(); }, 20000);
    }

    // Each member uses the one above it, so this order also destroys them correctly: users first,
    // the folder last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<DatabaseUsageRecorder> m_recorder;
    std::unique_ptr<UsageSettingsView> m_view;
};

void TestUsagePage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_database = std::make_unique<AppDatabase>(m_dir->path());
    m_recorder = std::make_unique<DatabaseUsageRecorder>(m_database->usage());
}

void TestUsagePage::cleanup()
{
    // The view holds on to the recorder, the recorder to the database's usage, and the database
    // file lies in the folder. Taking them down in another order would leave one using something
    // already gone.
    m_view.reset();
    m_recorder.reset();
    m_database.reset();
    m_dir.reset();
}

void TestUsagePage::showView(UsageTaskNames taskNames)
{
    m_view = std::make_unique<UsageSettingsView>(*m_recorder, std::move(taskNames));
    m_view->resize(560, 700);
    m_view->show();
    // Clicks and visibility checks need a window on screen. A failure here returns from this
    // helper only, so the calling test still runs on.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestUsagePage::noUsageYet()
{
    showView();
    QVERIFY(loaded());
    QVERIFY(panel()->emptyText()->isVisible());
    QCOMPARE(panel()->emptyText()->text(), u"No API usage recorded yet."_s);
    QVERIFY(!panel()->content()->isVisible());
    QVERIFY(panel()->resetButton()->isEnabled());
    QCOMPARE(panel()->resetButton()->text(), u"Reset"_s);
    QVERIFY(panel()->periodChip(UsagePeriod::all)->isChecked());
    QStringList chips;
    // The texts are gathered in the order usage_period::all() gives, so this checks the order of
    // the periods as well as their labels.
    for (const UsagePeriod period : usage_period::all())
        chips.append(panel()->periodChip(period)->text());
    QCOMPARE(chips, (QStringList{u"24h"_s, u"7d"_s, u"30d"_s, u"All"_s}));
}

void TestUsagePage::totalsByTaskAndByModel()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    awaitFuture(m_recorder->record(
        usageEvent(now.addSecs(-60), u"gpt-4o"_s, u"tone.formal"_s, 0.004, 1200, 300)));
    awaitFuture(m_recorder->record(
        usageEvent(now.addSecs(-50), u"gpt-4o"_s, u"write.grammar"_s, 0.003, 800, 200)));
    // The three events sum to $0.0149, 1,502,000 input and 1,499 output tokens, shown as $0.01,
    // 1.5M and 1.5K.
    awaitFuture(m_recorder->record(
        usageEvent(now.addSecs(-40), u"claude"_s, u"tone.formal"_s, 0.0079, 1'500'000, 999)));
    showView();
    QVERIFY(loaded());
    QVERIFY(panel()->content()->isVisible());
    QVERIFY(!panel()->emptyText()->isVisible());
    UsageRowsView* totals = panel()->totals();
    QCOMPARE(totals->rowCount(), 3);
    QCOMPARE(totals->labelAt(0), u"Cost"_s);
    // At least a cent: two decimals.
    QCOMPARE(totals->valueAt(0), u"$0.01"_s);
    QCOMPARE(totals->labelAt(1), u"Input tokens"_s);
    QCOMPARE(totals->valueAt(1), u"1.5M"_s);
    QCOMPARE(totals->valueAt(2), u"1.5K"_s);
    // Costliest first; two costs under a cent keep four decimals.
    QCOMPARE(panel()->byModel()->labelAt(0), u"claude"_s);
    QCOMPARE(panel()->byModel()->labelAt(1), u"gpt-4o"_s);
    // Both gpt-4o events: 0.004 + 0.003, 1200 + 800 in, 300 + 200 out. At 0.0070 it comes after
    // claude's 0.0079.
    QCOMPARE(panel()->byModel()->valueAt(1), u"$0.0070  (2.0K in / 500 out)"_s);
    QCOMPARE(panel()->byTask()->labelAt(0), u"tone.formal"_s);
    // This task spans two models: 0.004 + 0.0079 = 0.0119, 1,501,200 in and 1,299 out.
    QCOMPARE(panel()->byTask()->valueAt(0), u"$0.01  (1.5M in / 1.3K out)"_s);
    QCOMPARE(panel()->byTask()->valueAt(1), u"$0.0030  (800 in / 200 out)"_s);
}

void TestUsagePage::tasksShowTheNamesUsersKnow()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    awaitFuture(m_recorder->record(
        usageEvent(now.addSecs(-60), u"gpt-4o"_s, u"tone.formal"_s, 0.004, 1200, 300)));
    awaitFuture(m_recorder->record(usageEvent(
        now.addSecs(-50), u"gpt-4o"_s, u"custom.preset.1797000000000000"_s, 0.003, 800, 200)));
    awaitFuture(m_recorder->record(
        usageEvent(now.addSecs(-40), u"gpt-4o"_s, u"future.kind"_s, 0.002, 80, 20)));
    // An empty answer means the task has no known name. Only the first label gets one here, so the
    // other two rows exercise the fallbacks. The falling costs 0.004, 0.003 and 0.002 fix the row
    // order.
    showView([](const QString& id) { return id == u"tone.formal" ? u"Make Formal"_s : QString(); });
    QVERIFY(loaded());
    QCOMPARE(panel()->byTask()->labelAt(0), u"Make Formal"_s);
    // A custom transform deleted since has no name left; another unknown label shows as is.
    QCOMPARE(panel()->byTask()->labelAt(1), u"Deleted custom transform"_s);
    QCOMPARE(panel()->byTask()->labelAt(2), u"future.kind"_s);
}

void TestUsagePage::periodChipsLoadTheirPeriod()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The costs are powers of two, so their sums are exact and each period has its own total: 0.5,
    // then 0.75, 0.875 and 1.875 as older events come in.
    awaitFuture(m_recorder->record(usageEvent(now.addSecs(-3600), u"m"_s, u"a"_s, 0.5)));
    awaitFuture(m_recorder->record(usageEvent(now.addDays(-3), u"m"_s, u"b"_s, 0.25)));
    awaitFuture(m_recorder->record(usageEvent(now.addDays(-20), u"m"_s, u"c"_s, 0.125)));
    awaitFuture(m_recorder->record(usageEvent(now.addDays(-90), u"m"_s, u"d"_s, 1)));
    showView();
    QVERIFY(loaded());
    // All comes last because the page opens at it: this way each click changes the period.
    const QList<std::pair<UsagePeriod, QString>> expected = {
        {UsagePeriod::twentyFourHours, u"$0.50"_s},
        {UsagePeriod::sevenDays, u"$0.75"_s},
        {UsagePeriod::thirtyDays, u"$0.88"_s},
        {UsagePeriod::all, u"$1.88"_s}};
    for (const auto& [period, cost] : expected) {
        QToolButton* chip = panel()->periodChip(period);
        // Each state the loader passes through, with Reset as the page had it then: a small
        // summary may finish before the click returns, so the states are caught as they come.
        QList<std::pair<bool, bool>> states;
        const QMetaObject::Connection watch =
            connect(panel()->loader(), &UsageSummaryLoader::changed, this, [this, &states] {
                states.append(
                    {panel()->loader()->isLoading(), panel()->resetButton()->isEnabled()});
            });
        QTest::mouseClick(chip, Qt::LeftButton);
        // Loading again: the chip is chosen at once and Reset waits for the load.
        QVERIFY(chip->isChecked());
        QVERIFY(loaded());
        // The lambda refers to this round's states; left connected, it would write to a list that
        // no longer exists.
        disconnect(watch);
        QVERIFY(!states.isEmpty());
        // The pair is loading and Reset enabled: the first change must already find Reset switched
        // off.
        QCOMPARE(states.first(), std::make_pair(true, false));
        QCOMPARE(panel()->totals()->valueAt(0), cost);
        QVERIFY(panel()->resetButton()->isEnabled());
    }
    // By keyboard too.
    panel()->periodChip(UsagePeriod::sevenDays)->setFocus();
    // All is chosen at this point, so the key has to change the period for the total to drop to
    // $0.75.
    QTest::keyClick(panel()->periodChip(UsagePeriod::sevenDays), Qt::Key_Space);
    QVERIFY(loaded());
    QCOMPARE(panel()->totals()->valueAt(0), u"$0.75"_s);
    // The page shown again starts at All.
    m_view->hide();
    m_view->show();
    QVERIFY(panel()->periodChip(UsagePeriod::all)->isChecked());
    QVERIFY(loaded());
    QCOMPARE(panel()->totals()->valueAt(0), u"$1.88"_s);
}

void TestUsagePage::resetAsksFirst()
{
    awaitFuture(m_recorder->record(
        usageEvent(QDateTime::currentDateTimeUtc(), u"m"_s, u"tone.formal"_s, 0.02)));
    showView();
    QVERIFY(loaded());
    QTest::mouseClick(panel()->resetButton(), Qt::LeftButton);
    ConfirmDialog* ask = resetDialog(m_view.get());
    QCOMPARE(ask->windowTitle(), u"Reset usage stats?"_s);
    QCOMPARE(ask->findChild<QLabel*>(u"confirmText"_s)->text(),
             u"This permanently deletes all recorded API usage and cost history. It cannot be "
             u"undone."_s);
    QCOMPARE(ask->findChild<QPushButton*>(u"confirm"_s)->text(), u"Reset"_s);
    QTest::mouseClick(ask->findChild<QPushButton*>(u"cancel"_s), Qt::LeftButton);
    QVERIFY(loaded());
    // Asks the database itself with no start time, so it counts every event, whatever the page
    // shows.
    QCOMPARE(awaitFuture(m_recorder->query(std::nullopt)).size(), 1);
    QVERIFY(panel()->content()->isVisible());

    // Escape is Cancel too.
    QTest::mouseClick(panel()->resetButton(), Qt::LeftButton);
    // Looked up anew for each round, since the pointer belongs to the dialog that was just closed.
    ask = resetDialog(m_view.get());
    QTest::keyClick(ask, Qt::Key_Escape);
    QVERIFY(loaded());
    QCOMPARE(awaitFuture(m_recorder->query(std::nullopt)).size(), 1);

    QTest::mouseClick(panel()->resetButton(), Qt::LeftButton);
    ask = resetDialog(m_view.get());
    QTest::mouseClick(ask->findChild<QPushButton*>(u"confirm"_s), Qt::LeftButton);
    // Deleting and reloading finish through the event loop, so the empty state has to be waited
    // for.
    QTRY_VERIFY(panel()->emptyText()->isVisible());
    QVERIFY(awaitFuture(m_recorder->query(std::nullopt)).isEmpty());
}

void TestUsagePage::aHundredThousandEventsLoadOffTheUiThread()
{
    insertMany(*m_database, 100'000, 300, 12);
    // The page opens at once in its loading state: nothing is read on the UI thread.
    showView();
    // showView() has already turned the event loop until the window was exposed; the large number
    // of rows keeps the load running beyond that. It also means the spy below is in place before
    // the totals are shown.
    QVERIFY(panel()->loader()->isLoading());
    QVERIFY(!panel()->content()->isVisible());
    QSignalSpy shown(panel(), &UsageSummaryPanel::totalsShown);
    QVERIFY(shown.wait(30000));
    QCOMPARE(panel()->loader()->eventCount(), 100'000);
    double expected = 0;
    for (int i = 0; i < 100'000; ++i)
        expected += 0.0001 * (i % 9);
    // 11,111 full rounds of 0.0036 come to 39.9996, and the last event is free. Comparing
    // formatted text hides rounding differences from adding in another order.
    QCOMPARE(panel()->totals()->valueAt(0), formatCost(expected));
    QCOMPARE(panel()->byModel()->rowCount(), 12);
    QCOMPARE(panel()->byTask()->rowCount(), 300);
    // The last of 300 rows is still a task of its own, not a collected remainder. Only the prefix
    // is checked, as many tasks cost nearly the same.
    QCOMPARE(panel()->byTask()->labelAt(299).left(5), u"task."_s);
}

void TestUsagePage::aResetWhileASummaryLoadsLeavesNothingStale()
{
    insertMany(*m_database, 100'000, 20, 4);
    showView();
    UsageSummaryLoader* loader = panel()->loader();
    QVERIFY(loader->isLoading());
    // Reset waits while the summary loads...
    QVERIFY(!panel()->resetButton()->isEnabled());
    QTest::mouseClick(panel()->resetButton(), Qt::LeftButton);
    // Searched directly, without resetDialog(), which would wait for a dialog that must not
    // appear.
    QVERIFY(!m_view->window()->findChild<ConfirmDialog*>(u"resetUsageDialog"_s));
    // ...but the usage can be cleared from elsewhere meanwhile (the command line): the load
    // started before it must not show its hundred thousand events after the reload.
    QSignalSpy changes(loader, &UsageSummaryLoader::changed);
    // Not awaited on purpose: the new load is asked for while the delete and the first load may
    // both still be under way.
    m_recorder->clear();
    loader->load();
    QTRY_VERIFY_WITH_TIMEOUT(!loader->isLoading(), 30000);
    QCOMPARE(loader->eventCount(), 0);
    QVERIFY(panel()->emptyText()->isVisible());
    // Let the dropped load finish too: still nothing shown.
    QTest::qWait(200);
    // The first load read its rows before the delete, so a late result taken over by mistake would
    // show up here as a count above zero.
    QCOMPARE(loader->eventCount(), 0);
    QVERIFY(!panel()->content()->isVisible());
}

void TestUsagePage::aFailedReadShowsItsError()
{
    FailingRecorder failing;
    // The panel alone, without the settings view. It is declared after the recorder it reads from,
    // so it is destroyed first.
    UsageSummaryPanel panel(failing, nullptr);
    panel.show();
    QTRY_VERIFY(panel.errorText()->isVisible());
    QCOMPARE(panel.errorText()->text(), u"Error: disk I/O error"_s);
    QVERIFY(panel.resetButton()->isEnabled());
    // Another period tries again.
    QTest::mouseClick(panel.periodChip(UsagePeriod::sevenDays), Qt::LeftButton);
    QTRY_VERIFY(panel.errorText()->isVisible());
}

void TestUsagePage::aResetThatFailsSaysSoAndKeepsTheUsage()
{
    awaitFuture(m_recorder->record(
        usageEvent(QDateTime::currentDateTimeUtc(), u"m"_s, u"tone.formal"_s, 0.02)));
    showView();
    QVERIFY(loaded());
    QVERIFY(panel()->content()->isVisible());
    const QString shownCost = panel()->totals()->valueAt(0);
    QVERIFY(!panel()->resetErrorText()->isVisible());

    // Another program writing to the database holds its write lock: the delete cannot run.
    {
        // A connection name of its own keeps this one apart from the default connection. The block
        // ends the life of both handles before removeDatabase(), which warns that the connection
        // is still in use otherwise.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"otherWriter"_s);
        other.setDatabaseName(m_database->filePath());
        QVERIFY(other.open());
        QSqlQuery hold(other);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would take it only at the first
        // write and block nothing here.
        QVERIFY2(hold.exec(u"BEGIN IMMEDIATE"_s), qPrintable(hold.lastError().text()));

        QTest::mouseClick(panel()->resetButton(), Qt::LeftButton);
        ConfirmDialog* ask = resetDialog(m_view.get());
        QVERIFY(ask);
        QTest::mouseClick(ask->findChild<QPushButton*>(u"confirm"_s), Qt::LeftButton);
        // The delete may wait for the lock before it gives up, so this allows more than the
        // macro's usual 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(panel()->resetErrorText()->isVisible(), 30000);
        QVERIFY(panel()->resetErrorText()->text().startsWith(u"Usage stats were not reset: "_s));
        QVERIFY(panel()->resetErrorText()->text().contains(u"locked"_s));
        QVERIFY(panel()->resetErrorText()->text().endsWith(u"Nothing was deleted."_s));
        // The summary stays as it was, and Reset can be tried again.
        QVERIFY(panel()->content()->isVisible());
        QCOMPARE(panel()->totals()->valueAt(0), shownCost);
        QVERIFY(panel()->resetButton()->isEnabled());
        QVERIFY(hold.exec(u"ROLLBACK"_s));
        other.close();
    }
    QSqlDatabase::removeDatabase(u"otherWriter"_s);
    // Read back from the database: the event survived the failed delete, not just its display.
    QCOMPARE(awaitFuture(m_recorder->query(std::nullopt)).size(), 1);

    // Tried again with the lock gone: it goes, and the message with it.
    QTest::mouseClick(panel()->resetButton(), Qt::LeftButton);
    ConfirmDialog* ask = resetDialog(m_view.get());
    QVERIFY(ask);
    QTest::mouseClick(ask->findChild<QPushButton*>(u"confirm"_s), Qt::LeftButton);
    QTRY_VERIFY(panel()->emptyText()->isVisible());
    QVERIFY(!panel()->resetErrorText()->isVisible());
    QVERIFY(awaitFuture(m_recorder->query(std::nullopt)).isEmpty());
}

// The include below brings in the generated meta-object code, needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestUsagePage)
#include "tst_usage_page.moc"
