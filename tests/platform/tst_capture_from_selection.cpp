// SPDX-License-Identifier: MIT
// Capture from the highlighted text: when it is read directly and when the copy chord is
// sent instead.
#include "app/providers/app_settings_notifier.h"
#include "app/services/platform/clipboard_manager.h"
#include "app/services/platform/primary_selection.h"
#include "tests/support/await_future.h"
#include "tests/support/desktop_state.h"
#include "tests/support/fake_desktop.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A highlighted text that some program holds, maybe not the active window's.
class FakeSelection : public PrimarySelection {
public:
    // Plain fields, so a test can change the answers while a manager already holds the selection.
    Reach reachOf = Reach::anyTime;
    bool ownedByActiveWindow = true;
    QString text;
    // Counts the calls of read(), so a test can tell whether the selection was really left alone
    // and not just read and thrown away.
    int reads = 0;

    Reach reach() const override { return reachOf; }
    bool belongsToActiveWindow() const override { return ownedByActiveWindow; }
    QFuture<QString> read() override
    {
        ++reads;
        // The text is ready at once, so a capture by this route has nothing to wait for.
        return QtFuture::makeReadyFuture(text);
    }
};

} // namespace

// The first test builds a ClipboardManager by hand and checks which route a capture takes. The
// second goes through the application's providers and checks that the stored setting reaches the
// manager the program shares.
class TestCaptureFromSelection : public QObject {
    Q_OBJECT

private slots:
    void captureTakesTheSelectionOrSendsTheCopyChord_data();
    void captureTakesTheSelectionOrSendsTheCopyChord();
    void theSettingReachesTheSharedManager();
};

void TestCaptureFromSelection::captureTakesTheSelectionOrSendsTheCopyChord_data()
{
    QTest::addColumn<bool>("ownedByActiveWindow");
    QTest::addColumn<bool>("alwaysCopy");
    QTest::addColumn<QString>("expected");
    // Copy chords sent. The number of reads follows from it, as a capture uses one route or the
    // other.
    QTest::addColumn<int>("copies");

    QTest::newRow("the active window's own selection is read without a keystroke")
        << true << false << u"highlighted"_s << 0;
    QTest::newRow("another program's selection is left alone for the copy chord")
        << false << false << u"copied"_s << 1;
    QTest::newRow("the setting sends the copy chord even for the active window's selection")
        << true << true << u"copied"_s << 1;
}

void TestCaptureFromSelection::captureTakesTheSelectionOrSendsTheCopyChord()
{
    QFETCH(bool, ownedByActiveWindow);
    QFETCH(bool, alwaysCopy);
    QFETCH(QString, expected);
    QFETCH(int, copies);

    QClipboard* clipboard = QGuiApplication::clipboard();
    // The three texts differ, so each result names its source: "highlighted" was read directly,
    // "copied" came by the chord, and "earlier" is what the user had before.
    clipboard->setText(u"earlier"_s);
    FakeSelection selection;
    selection.text = u"highlighted"_s;
    selection.ownedByActiveWindow = ownedByActiveWindow;
    ScriptedKeystrokes keys;
    // Plays the active window's part: the chord makes it put its text on the clipboard.
    keys.onCopy = [clipboard] {
        clipboard->setText(u"copied"_s);
    };
    // Lets the manager notice by a counter that the clipboard has changed after the chord.
    CountingClipboardSequence sequence;
    ClipboardManager manager(keys, &sequence, nullptr, &selection);
    manager.setAlwaysCopyChord(alwaysCopy);

    QCOMPARE(awaitFuture(manager.captureSelectedText()), expected);
    QCOMPARE(keys.copies, copies);
    // Exactly one route is used: with 0 copies there is 1 read, and with 1 copy there are 0 reads.
    QCOMPARE(selection.reads, 1 - copies);
    // Holds for both routes: a direct read doesn't touch the clipboard, and after the chord the
    // earlier text is put back.
    QCOMPARE(clipboard->text(), u"earlier"_s);
}

void TestCaptureFromSelection::theSettingReachesTheSharedManager()
{
    FakeSelection selection;
    DesktopState desktop(this);
    // Set before the manager is asked for, so that it finds a selection; the first check below
    // depends on it.
    desktop.facilities.primarySelection = &selection;
    // The same object is kept throughout. The changes of mode show that the setting acts on the
    // living manager, without a restart.
    ClipboardManager& manager = desktop.state.clipboardManagerProvider();
    AppSettingsNotifier& settings = desktop.state.appSettingsProvider();
    QCOMPARE(manager.captureMode(), ClipboardManager::CaptureMode::primarySelection);

    settings.setAlwaysCopySelection(true);
    QCOMPARE(manager.captureMode(), ClipboardManager::CaptureMode::copyChord);
    // Turning the setting off again brings back the first mode, so the choice isn't one-way.
    settings.setAlwaysCopySelection(false);
    QCOMPARE(manager.captureMode(), ClipboardManager::CaptureMode::primarySelection);

    // Where only the focused program gets the selection, there is no copy chord to fall
    // back on: the setting changes nothing.
    selection.reachOf = PrimarySelection::Reach::whenFocused;
    settings.setAlwaysCopySelection(true);
    QCOMPARE(manager.captureMode(), ClipboardManager::CaptureMode::primarySelectionWhenFocused);
}

QTEST_MAIN(TestCaptureFromSelection)
#include "tst_capture_from_selection.moc"
