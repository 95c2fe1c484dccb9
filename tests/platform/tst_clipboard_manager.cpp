// SPDX-License-Identifier: MIT
#include "app/services/platform/clipboard_manager.h"
#include "tests/support/await_future.h"
#include "tests/support/fake_desktop.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs ClipboardManager against the real Qt clipboard, while ScriptedKeystrokes plays the other
// program: its onCopy fills the clipboard when the copy chord is sent, and its pastedTexts records
// what was pasted. A CountingClipboardSequence, or none, decides how the manager notices a copy.
// Most checks take a picture of the clipboard with formatsNow(), let a capture or paste run, and
// compare. The clipboard is shared by the whole process, so init() empties it before each test.
QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}

void putText(const QString& text)
{
    clipboard()->setText(text);
}

// What another program puts on the clipboard when the user copies rich content.
QMimeData* richContent()
{
    // The caller passes the object on to setMimeData(), and the clipboard then owns it, so nobody
    // else may delete it.
    auto* data = new QMimeData;
    data->setText(u"plain words"_s);
    data->setHtml(u"<b>plain</b> words"_s);
    // With the length given, the bytes are taken as they are, the literal's closing zero included
    // (25 + 1). Cutting the data at a zero byte would therefore show up.
    data->setData(u"image/png"_s, QByteArray("\x89PNG\r\n\x1a\n fake image bytes", 26));
    data->setData(u"x-special/gnome-copied-files"_s, "copy\nfile:///home/user/a.txt");
    return data;
}

// Copies the bytes of each format, so the picture stays valid when the clipboard changes owner. A
// map sorts by name, so two pictures are equal even if the formats are offered in another order.
QMap<QString, QByteArray> formatsNow()
{
    QMap<QString, QByteArray> result;
    const QMimeData* data = clipboard()->mimeData();
    if (!data)
        return result;
    for (const QString& format : data->formats())
        result.insert(format, data->data(format));
    return result;
}

} // namespace

class TestClipboardManager : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function. Without it a test would start with what the
    // previous one left.
    void init() { clipboard()->clear(); }

    void capturesTheSelectionAndPutsTheClipboardBack();
    void copyingTheClipboardsOwnTextIsStillNoticedWithACounter();
    void withoutACounterTheSameTextIsNotNoticed();
    void nothingSelectedLeavesTheClipboardAlone();
    void copiedContentWithoutTextYieldsTheEmptyText();
    void everyFormatOfTheClipboardSurvivesACapture();

    void pasteBackPastesAndRestoresEveryFormat();
    void pasteBackOfEmptyTextDoesNothing();
    void anEmptyClipboardStaysEmpty();
    void refusedPasteLeavesTheResultOnTheClipboard();
    void writeTextLeavesTheTextEvenWhenEmpty();
};

void TestClipboardManager::capturesTheSelectionAndPutsTheClipboardBack()
{
    putText(u"earlier"_s);
    CountingClipboardSequence sequence;
    ScriptedKeystrokes keys;
    // Runs when the manager sends the copy chord, as the active window would answer it.
    keys.onCopy = [] {
        putText(u"the selection"_s);
    };
    ClipboardManager manager(keys, &sequence);
    QCOMPARE(awaitFuture(manager.captureSelectedText()), u"the selection"_s);
    QCOMPARE(keys.copies, 1);
    // The user's text is back by the time the future is finished, so the caller needn't wait any
    // longer.
    QCOMPARE(clipboard()->text(), u"earlier"_s);
}

void TestClipboardManager::copyingTheClipboardsOwnTextIsStillNoticedWithACounter()
{
    putText(u"same"_s);
    CountingClipboardSequence sequence;
    ScriptedKeystrokes keys;
    // The copy puts the same text on the clipboard again. Comparing texts would show no change;
    // only the counter tells that a copy took place.
    keys.onCopy = [] {
        putText(u"same"_s);
    };
    ClipboardManager manager(keys, &sequence);
    QCOMPARE(awaitFuture(manager.captureSelectedText()), u"same"_s);
}

void TestClipboardManager::withoutACounterTheSameTextIsNotNoticed()
{
    putText(u"same"_s);
    ScriptedKeystrokes keys;
    keys.onCopy = [] {
        putText(u"same"_s);
    };
    // Without a counter the manager can only compare the text before and after, so copying "same"
    // over "same" looks as if nothing was selected.
    ClipboardManager manager(keys, nullptr);
    QCOMPARE(awaitFuture(manager.captureSelectedText()), QString());

    // A different text is noticed by comparing.
    keys.onCopy = [] {
        putText(u"other"_s);
    };
    QCOMPARE(awaitFuture(manager.captureSelectedText()), u"other"_s);
    // Also shows that the first, unnoticed capture did no harm: the second one on the same manager
    // starts from "same" and returns to it.
    QCOMPARE(clipboard()->text(), u"same"_s);
}

void TestClipboardManager::nothingSelectedLeavesTheClipboardAlone()
{
    clipboard()->setMimeData(richContent());
    const auto before = formatsNow();
    CountingClipboardSequence sequence;
    ScriptedKeystrokes keys; // the copy chord changes nothing
    ClipboardManager manager(keys, &sequence);
    // Created after the rich content was set, so that only changes made by the capture are
    // counted.
    QSignalSpy changes(clipboard(), &QClipboard::changed);
    QCOMPARE(awaitFuture(manager.captureSelectedText()), QString());
    // Not even re-written: the owner stays the program that had it.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(formatsNow(), before);
}

void TestClipboardManager::copiedContentWithoutTextYieldsTheEmptyText()
{
    putText(u"earlier"_s);
    CountingClipboardSequence sequence;
    ScriptedKeystrokes keys;
    keys.onCopy = [] {
        auto* image = new QMimeData;
        // An image without any text. The counter shows that something was copied, but there is no
        // text to return.
        image->setData(u"image/png"_s, "\x89PNG");
        clipboard()->setMimeData(image);
    };
    ClipboardManager manager(keys, &sequence);
    // The future is kept and not awaited, since the point is how soon it finishes.
    QFuture<QString> capture = manager.captureSelectedText();
    // The counter moved, so the capture ends at the first poll, long before the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(capture.isFinished(), manager.captureTimeout() / 2);
    QCOMPARE(capture.result(), QString());
    // The copied image is replaced by the earlier text, so the restore doesn't depend on having
    // captured any text.
    QCOMPARE(clipboard()->text(), u"earlier"_s);
}

void TestClipboardManager::everyFormatOfTheClipboardSurvivesACapture()
{
    clipboard()->setMimeData(richContent());
    const auto before = formatsNow();
    // Guards the final comparison: if the image had never reached the clipboard, before and after
    // would be equal without proving anything.
    QVERIFY(before.contains(u"image/png"_s));
    CountingClipboardSequence sequence;
    ScriptedKeystrokes keys;
    keys.onCopy = [] {
        putText(u"selected"_s);
    };
    ClipboardManager manager(keys, &sequence);
    QCOMPARE(awaitFuture(manager.captureSelectedText()), u"selected"_s);
    QCOMPARE(formatsNow(), before);
}

void TestClipboardManager::pasteBackPastesAndRestoresEveryFormat()
{
    clipboard()->setMimeData(richContent());
    const auto before = formatsNow();
    CountingClipboardSequence sequence;
    ScriptedKeystrokes keys;
    ClipboardManager manager(keys, &sequence);
    // Not awaited yet. The next checks run before the event loop gets a turn, so pasteBack() has
    // to set the clipboard before it returns.
    QFuture<void> paste = manager.pasteBack(u"RESULT"_s);
    // Until the paste happened the result is on the clipboard, marked as transient.
    QCOMPARE(clipboard()->text(), u"RESULT"_s);
    // Formats by which clipboard history tools know that an entry isn't to be kept. Without them
    // each result would end up in the user's history.
    QCOMPARE(clipboard()->mimeData()->data(u"x-kde-passwordManagerHint"_s), "secret");
    QCOMPARE(clipboard()->mimeData()->data(u"application/x-copyq-hidden"_s), "1");
    awaitFuture(paste);
    QCOMPARE(keys.pastedTexts, QStringList{u"RESULT"_s});
    // Equal pictures also mean that the two marks are gone along with the result.
    QCOMPARE(formatsNow(), before);
}

void TestClipboardManager::pasteBackOfEmptyTextDoesNothing()
{
    putText(u"keep"_s);
    ScriptedKeystrokes keys;
    ClipboardManager manager(keys, nullptr);
    // Created after putText(), so a count of 0 means that pasteBack() itself wrote nothing, not
    // even the same text.
    QSignalSpy changes(clipboard(), &QClipboard::changed);
    awaitFuture(manager.pasteBack(QString()));
    QVERIFY(keys.pastedTexts.isEmpty());
    QCOMPARE(changes.count(), 0);
    QCOMPARE(clipboard()->text(), u"keep"_s);
}

void TestClipboardManager::anEmptyClipboardStaysEmpty()
{
    // Neither the captured selection nor the pasted result is left behind.
    CountingClipboardSequence sequence;
    ScriptedKeystrokes keys;
    keys.onCopy = [] {
        putText(u"the selection"_s);
    };
    ClipboardManager manager(keys, &sequence);
    QCOMPARE(awaitFuture(manager.captureSelectedText()), u"the selection"_s);
    // Empty means that no format is left at all. Putting back an empty text could still leave a
    // text format behind.
    QVERIFY(formatsNow().isEmpty());
    awaitFuture(manager.pasteBack(u"RESULT"_s));
    QCOMPARE(keys.pastedTexts, QStringList{u"RESULT"_s});
    QVERIFY(formatsNow().isEmpty());
}

void TestClipboardManager::refusedPasteLeavesTheResultOnTheClipboard()
{
    putText(u"earlier"_s);
    ScriptedKeystrokes keys;
    keys.pasteAccepted = false; // the target window lost the focus
    ClipboardManager manager(keys, nullptr);
    // Has to stand before the call that logs. Qt Test also fails the test if the expected message
    // never comes, so the log line itself is checked.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"was not pasted"_s));
    // The future finishes normally although the paste was refused; the caller isn't given an
    // exception.
    awaitFuture(manager.pasteBack(u"RESULT"_s));
    // The earlier text isn't put back this time, so the user can still paste the result by hand.
    QCOMPARE(clipboard()->text(), u"RESULT"_s);
}

void TestClipboardManager::writeTextLeavesTheTextEvenWhenEmpty()
{
    putText(u"earlier"_s);
    ScriptedKeystrokes keys;
    ClipboardManager manager(keys, nullptr);
    awaitFuture(manager.writeText(u"result"_s));
    // Unlike pasteBack(), writeText() is meant to last: the earlier text doesn't return.
    QCOMPARE(clipboard()->text(), u"result"_s);
    awaitFuture(manager.writeText(QString()));
    // An empty text is written as well and replaces "result", whereas pasteBack() ignores one.
    QCOMPARE(clipboard()->text(), QString());
    QVERIFY(keys.pastedTexts.isEmpty());
}

QTEST_MAIN(TestClipboardManager)
#include "tst_clipboard_manager.moc"
