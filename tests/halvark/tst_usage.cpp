// SPDX-License-Identifier: MIT
#include "app/core/database/app_database.h"
#include "app/core/database/usage_dao.h"
#include "halvark_core/usage/database_usage_recorder.h"
#include "halvark_core/usage/usage_summary.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks how usage events are stored, summed up and printed. Events go through a
// DatabaseUsageRecorder into an AppDatabase in a temporary folder, which belongs to the one test
// that made it, so the order of the tests doesn't matter. The recorder's calls return futures, so
// a test waits on them or takes their result before it compares. The summary and format tests need
// no database and work on events built in memory by usageEvent().
class TestUsage : public QObject {
    Q_OBJECT

private slots:
    void recordsAndQueriesByPeriod();
    void toleratesOddRows();
    void summarises();
    void formats_data();
    void formats();
    void jsonKeepsTheFieldOrder();
};

namespace {

// Fixes the provider to anthropic and leaves the last field, extra, empty. A test that needs extra
// data fills it in afterwards, as the JSON test does.
UsageEvent usageEvent(const QDateTime& at, const QString& model, const QString& task, double cost,
                      qint64 in = 100, qint64 out = 50)
{
    return {at, AiProvider::anthropic, model, in, out, cost, task, {}};
}

} // namespace

void TestUsage::recordsAndQueriesByPeriod()
{
    QTemporaryDir dir;
    AppDatabase database(dir.path());
    DatabaseUsageRecorder recorder(database.usage());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The cutoff is worked out from the same now that the events use, so the first event can sit
    // exactly on the limit instead of some milliseconds beside it.
    const QDateTime cutoff = *usage_period::cutoff(UsagePeriod::twentyFourHours, now);
    recorder.record(usageEvent(cutoff, u"m"_s, u"tone.formal"_s, 0.01)); // exactly 24h
    recorder.record(
        usageEvent(cutoff.addSecs(-1), u"m"_s, u"tone.formal"_s, 0.02)); // a second older
    // Only this last write is waited for. The counts below therefore rely on the two earlier
    // writes being finished by then as well.
    recorder.record(usageEvent(now.addSecs(-60), u"m"_s, u"write.grammar"_s, 0.03))
        .waitForFinished();

    const QList<UsageEvent> day = recorder.query(cutoff).result();
    // The limit itself belongs to the period: the event at the cutoff and the one a minute old
    // count, the one a second before the cutoff doesn't.
    QCOMPARE(day.size(), 2);
    QVERIFY(day[0].timestamp > day[1].timestamp); // newest first
    // Without a cutoff no event is left out for its age, so the older one is back and the count is
    // 3.
    QCOMPARE(recorder.query(std::nullopt).result().size(), 3);
    const UsageEvent back = day[1];
    QCOMPARE(back.timestamp, cutoff);
    QCOMPARE(back.provider, AiProvider::anthropic);
    QCOMPARE(back.costUsd, 0.01);
    recorder.clear().waitForFinished();
    QVERIFY(recorder.query(std::nullopt).result().isEmpty());
}

void TestUsage::toleratesOddRows()
{
    QTemporaryDir dir;
    AppDatabase database(dir.path());
    UsageEventRow row;
    row.timestamp = u"2026-12-14T08:00:00.000Z"_s;
    // The row goes in through the DAO, past the recorder, because a UsageEvent can't carry a
    // provider outside its enum or an extra that is a JSON array.
    row.provider = u"mistral"_s;
    row.modelId = u"m"_s;
    row.taskLabel = u"t"_s;
    row.extra = u"[1,2]"_s;
    database.usage().insertEvent(row).waitForFinished();
    const UsageEvent event =
        DatabaseUsageRecorder(database.usage()).query(std::nullopt).result().front();
    // An unknown provider name is read as openai and an extra that isn't an object as empty; the
    // event itself is kept.
    QCOMPARE(event.provider, AiProvider::openai);
    QVERIFY(event.extra.isEmpty());
    QVERIFY(event.toString().startsWith(
        u"UsageEvent(timestamp: 2026-12-14T08:00:00.000Z, provider: openai, "_s));
}

void TestUsage::summarises()
{
    const QDateTime at = QDateTime::currentDateTimeUtc();
    const UsageSummary summary =
        UsageSummary::of({usageEvent(at, u"haiku"_s, u"write.grammar"_s, 0.004, 1000, 200),
                          usageEvent(at, u"haiku"_s, u"tone.formal"_s, 0.003, 500, 100),
                          usageEvent(at, u"opus"_s, u"tone.formal"_s, 0.0079, 2000000, 1500)});
    // Two decimals from a cent up (the rule of the cost format), so 0.0149 shows as $0.01.
    QCOMPARE(formatCost(summary.total.cost), u"$0.01"_s);
    // 1000 + 500 + 2000000 = 2001500 input tokens, shown with one decimal as 2.0M.
    QCOMPARE(formatTokens(summary.total.inputTokens), u"2.0M"_s);
    QCOMPARE(summary.byModel.size(), 2);
    // opus was recorded last but stands first: its 0.0079 is more than haiku's 0.004 + 0.003 =
    // 0.0070.
    QCOMPARE(summary.byModel[0].key, u"opus"_s);
    QCOMPARE(formatCost(summary.byModel[1].cost), u"$0.0070"_s);
    QCOMPARE(summary.byTask[0].key, u"tone.formal"_s);
    // The haiku bucket holds 1000 + 500 = 1500 tokens in, shown as 1.5K, and 200 + 100 = 300 out,
    // which stay plain below a thousand.
    QCOMPARE(formatBucket(summary.byModel[1]), u"$0.0070  (1.5K in / 300 out)"_s);
    QCOMPARE(UsageSummary::of({}).byTask.size(), 0);
}

void TestUsage::formats_data()
{
    QTest::addColumn<qint64>("tokens");
    QTest::addColumn<QString>("tokenText");
    QTest::addColumn<double>("cost");
    QTest::addColumn<QString>("costText");
    QTest::newRow("small") << qint64(999) << u"999"_s << 1.234 << u"$1.23"_s;
    // Half a cent is below the two-decimal limit, so four decimals are shown; the last row has the
    // limit itself, 0.01, with two.
    QTest::newRow("thousand") << qint64(1000) << u"1.0K"_s << 0.005 << u"$0.0050"_s;
    // The unit is chosen before rounding: 999999 is still below a million, and 999.999 thousand
    // rounds to 1000.0K, not to 1.0M.
    QTest::newRow("just under a million") << qint64(999999) << u"1000.0K"_s << 0.0 << u"$0.0000"_s;
    QTest::newRow("millions") << qint64(1234567) << u"1.2M"_s << 0.01 << u"$0.01"_s;
}

void TestUsage::formats()
{
    QFETCH(qint64, tokens);
    QFETCH(QString, tokenText);
    QFETCH(double, cost);
    QFETCH(QString, costText);
    QCOMPARE(formatTokens(tokens), tokenText);
    QCOMPARE(formatCost(cost), costText);
}

void TestUsage::jsonKeepsTheFieldOrder()
{
    UsageEvent event = usageEvent(QDateTime(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC),
                                  u"claude-haiku-4-5"_s, u"tone.formal"_s, 0.25, 1200, 300);
    event.extra.insert(u"note"_s, u"x"_s);
    // The whole string is compared, not a parsed object, so a moved field fails the test too. The
    // nested extra comes last.
    QCOMPARE(event.toJson(),
             u"{\"timestamp\":\"2026-12-14T09:30:00.000Z\",\"provider\":\"anthropic\","
             u"\"modelId\":\"claude-haiku-4-5\",\"inputTokens\":1200,"
             u"\"outputTokens\":300,\"costUsd\":0.25,\"taskLabel\":\"tone.formal\","
             u"\"extra\":{\"note\":\"x\"}}"_s);
}

QTEST_GUILESS_MAIN(TestUsage)
#include "tst_usage.moc"
