// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/ai_transform_runner.h"
#include "app/services/transform_engine/transform_executor.h"
#include "app/services/transform_engine/transform_result_stream.h"
#include "tests/support/builtin_transforms.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

// Checks how an executor turns a transform and a text into a stream of results. Each test calls
// execute, attaches spies to the returned TransformResultStream and then runs the event loop so
// that signals can arrive. That order matters: a spy made after the loop has run would miss what
// was already sent. Instant transforms work without a runner, while AI transforms are handed to
// the AiTransformRunner given to the constructor. The test owns the stream and may cancel or
// delete it before the result comes.
class TestExecutor : public QObject {
    Q_OBJECT

private slots:
    void instantTransformYieldsOneValueAfterSubscribing();
    // Qt Test calls this first and then runs the slot of the same name without _data once per row.
    void badInputIsMarkedAsAFailedResult_data();
    void badInputIsMarkedAsAFailedResult();
    void aiTransformFailsCleanlyWithoutARunner();
    void aiTransformGoesToTheRunner();
    void cancellingStopsDelivery();
    void deletingTheStreamDropsThePendingResult();
};

namespace {

// Emits three growing values, then ends; records what it was asked.
class ScriptedRunner : public AiTransformRunner {
public:
    ModelPlan planFor(const TransformDefinition& definition) const override
    {
        return {u"scripted"_s, definition.tier};
    }

    void run(const TransformDefinition& definition, const QString& text,
             const std::optional<QString>& argument, TransformResultStream* stream) override
    {
        lastId = definition.id;
        lastText = text;
        lastArgument = argument;
        // The stream is the timer's context object, so the callback is dropped if the stream is
        // deleted first. The zero delay moves the pushes to a later turn of the event loop, which
        // leaves the caller time to connect or to cancel.
        QTimer::singleShot(0, stream, [stream] {
            // A value is the whole text so far, not a piece to append: Hello replaces Hel.
            stream->pushValue(u"Hel"_s);
            stream->pushValue(u"Hello"_s);
            stream->pushValue(u"Hello!"_s);
            stream->finish();
        });
    }

    // Overwritten by each run, so they describe the latest call. The optional keeps a missing
    // argument apart from an empty one.
    QString lastId;
    QString lastText;
    std::optional<QString> lastArgument;
};

} // namespace

void TestExecutor::instantTransformYieldsOneValueAfterSubscribing()
{
    const TransformExecutor executor;
    // The third argument must have no effect here: the expected ABC comes from abc alone.
    std::unique_ptr<TransformResultStream> stream(
        executor.execute(builtinTransform(u"case.upper"), u"abc"_s, u"ignored"_s));
    // Nothing arrives synchronously: the caller connects first.
    QVERIFY(!stream->lastValue());
    QSignalSpy values(stream.get(), &TransformResultStream::valueReady);
    QSignalSpy finished(stream.get(), &TransformResultStream::finished);
    QSignalSpy failed(stream.get(), &TransformResultStream::failed);
    // Runs the event loop until finished arrives or the wait times out. The single value must have
    // been delivered by then too.
    QVERIFY(finished.wait());
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.front().front().toString(), u"ABC"_s);
    QCOMPARE(failed.size(), 0);
    QVERIFY(stream->isEnded());
}

void TestExecutor::badInputIsMarkedAsAFailedResult_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("input");
    // A null string marks a row that must succeed. The test asks isNull, so an empty but non-null
    // string would count as a failure text.
    QTest::addColumn<QString>("failure"); // none: a result
    QTest::newRow("JSON that does not parse")
        << u"dev.json_format"_s << u"{"_s << u"invalid JSON input"_s;
    // The input is a valid JSON string whose content reads like an error, so the failure mark
    // cannot be derived from the look of the output.
    QTest::newRow("a JSON text that looks like an error is a result")
        << u"dev.json_minify"_s << u"\"[Error: invalid JSON input]\""_s << QString();
    QTest::newRow("CSV from JSON that is no array")
        << u"dev.json_to_csv"_s << u"{}"_s << u"expected a JSON array of objects"_s;
    QTest::newRow("Base64 with a stray character")
        << u"encoding.base64_decode"_s << u"a$=="_s << u"invalid Base64 input"_s;
    // The escape %2 lacks its second hex digit.
    QTest::newRow("a cut percent escape")
        << u"encoding.url_decode"_s << u"100%2"_s << u"invalid URL-encoded input"_s;
    QTest::newRow("a JSON string with a bad escape")
        << u"encoding.json_unescape"_s << u"\\q"_s << u"invalid JSON string"_s;
    // U+10FFFF is the last Unicode code point, so 110000 in hex is the first value out of range.
    QTest::newRow("a code point past U+10FFFF")
        << u"encoding.unicode_unescape"_s << u"\\u{110000}"_s << u"invalid Unicode escape"_s;
    QTest::newRow("an error text typed by the user is a result")
        << u"case.upper"_s << u"[error: x]"_s << QString();
}

void TestExecutor::badInputIsMarkedAsAFailedResult()
{
    QFETCH(QString, id);
    QFETCH(QString, input);
    QFETCH(QString, failure);
    const TransformExecutor executor;
    std::unique_ptr<TransformResultStream> stream(
        executor.execute(builtinTransform(id), input, std::nullopt));
    QSignalSpy values(stream.get(), &TransformResultStream::valueReady);
    QSignalSpy finished(stream.get(), &TransformResultStream::finished);
    QVERIFY(finished.wait());
    // Views still get the text as the value; the stream says whether it is a failure.
    QCOMPARE(values.size(), 1);
    // A failed transform still delivers one value and ends with finished, so this comparison holds
    // for good and bad rows alike.
    QCOMPARE(values.front().front().toString(), applyTransform(id, input));
    if (failure.isNull()) {
        QVERIFY(!stream->resultFailure());
    } else {
        QCOMPARE(stream->resultFailure(), failure);
        // The failure text is the bare message; the value wraps it. For the first row, "invalid
        // JSON input" becomes "[Error: invalid JSON input]".
        QCOMPARE(*stream->lastValue(), u"[Error: "_s + failure + u"]"_s);
    }
}

void TestExecutor::aiTransformFailsCleanlyWithoutARunner()
{
    const TransformExecutor executor;
    std::unique_ptr<TransformResultStream> stream(
        executor.execute(builtinTransform(u"tone.formal"), u"hi"_s));
    // Attached after execute has returned, so the missing runner must be reported later from the
    // event loop, not during the call.
    QSignalSpy failed(stream.get(), &TransformResultStream::failed);
    QSignalSpy values(stream.get(), &TransformResultStream::valueReady);
    QVERIFY(failed.wait());
    QCOMPARE(values.size(), 0);
    QCOMPARE(stream->error()->kind, TransformError::Kind::unavailable);
    QVERIFY(stream->error()->text().contains(u"not available"_s));
}

void TestExecutor::aiTransformGoesToTheRunner()
{
    ScriptedRunner runner;
    const TransformExecutor executor(&runner);
    std::unique_ptr<TransformResultStream> stream(
        executor.execute(builtinTransform(u"translate.other"), u"text"_s, u"Elvish"_s));
    QSignalSpy values(stream.get(), &TransformResultStream::valueReady);
    QSignalSpy finished(stream.get(), &TransformResultStream::finished);
    QVERIFY(finished.wait());
    QCOMPARE(runner.lastId, u"translate.other"_s);
    QCOMPARE(runner.lastText, u"text"_s);
    QCOMPARE(runner.lastArgument, u"Elvish"_s);
    // Three pushes give three signals, and lastValue keeps the newest text.
    QCOMPARE(values.size(), 3);
    QCOMPARE(stream->lastValue(), u"Hello!"_s);
}

void TestExecutor::cancellingStopsDelivery()
{
    ScriptedRunner runner;
    const TransformExecutor executor(&runner);
    std::unique_ptr<TransformResultStream> stream(
        executor.execute(builtinTransform(u"tone.formal"), u"x"_s));
    QSignalSpy values(stream.get(), &TransformResultStream::valueReady);
    QSignalSpy finished(stream.get(), &TransformResultStream::finished);
    QSignalSpy cancelled(stream.get(), &TransformResultStream::cancelled);
    stream->cancel();
    // The cancelled signal is sent during cancel itself; no event loop has run yet.
    QCOMPARE(cancelled.size(), 1);
    // Lets the runner's timer fire. The stream still exists, so the runner does push its values
    // and calls finish, and the cancelled stream has to swallow them.
    QTest::qWait(20);
    QCOMPARE(values.size(), 0);
    QCOMPARE(finished.size(), 0);
    QVERIFY(stream->isCancelled());
}

void TestExecutor::deletingTheStreamDropsThePendingResult()
{
    const TransformExecutor executor;
    // A QPointer becomes null when its object is destroyed, which makes the deletion visible
    // below. It does not own the stream, hence the explicit delete.
    QPointer<TransformResultStream> stream =
        executor.execute(builtinTransform(u"format.reverse"), QString(200000, u'x'));
    // No event loop has run since execute, so the result is still undelivered at this point.
    delete stream.data();
    QVERIFY(stream.isNull());
    // The worker's result arrives to nobody; the event loop must simply carry on.
    QTest::qWait(50);
}

QTEST_GUILESS_MAIN(TestExecutor)
#include "tst_executor.moc"
