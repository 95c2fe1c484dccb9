// SPDX-License-Identifier: MIT
// Global hotkeys against a real X server: chords are pressed with xdotool, other programs
// are played by a second X connection.

#include "app/core/records/hid_usage_table.h"
#include "app/services/platform/hotkey_service.h"
#include "app/ui/preferences/hotkey_dialogs.h"
#include "app/ui/preferences/hotkey_recorder_field.h"
#include "host/x11/x11_hotkey_facility.h"
#include "tests/support/await_future.h"
#include "tests/x11/x11_test_client.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <X11/keysym.h>

using namespace Qt::StringLiterals;

namespace {

KeyChord logicalChord(std::uint32_t qtKey, const QStringList& modifiers)
{
    return KeyChord::create(KeyboardKey::logical(qtKey), modifiers);
}

// Every key press that reaches Qt's connection on the root window, as the server sent it.
class RootKeyRecorder : public QAbstractNativeEventFilter {
public:
    explicit RootKeyRecorder(xcb_keycode_t keycode)
        : m_keycode(keycode)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~RootKeyRecorder() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* key = static_cast<const xcb_key_press_event_t*>(message);
            if (key->detail == m_keycode) {
                ++presses;
                lastState = key->state;
            }
        }
        return false;
    }

    int presses = 0;
    std::uint16_t lastState = 0;

private:
    xcb_keycode_t m_keycode;
};

// The message of the registration's failure, empty when it succeeded.
QString registrationError(QFuture<void> future)
{
    try {
        awaitFuture(future);
    } catch (const HotkeyRegistrationError& error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestX11Hotkeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pressedChords_data();
    void pressedChords();
    void heldChordFiresOnce();
    void chordTakenByAnotherProgram();
    void failedRegistrationLeavesNoGrab();
    void probingTellsATakenChordAndGrabsNothing();
    void theHotkeyDialogRefusesAChordAnotherClientHolds();
    void unregisteredChordStopsFiring();
    void unusableChords_data();
    void unusableChords();
    void chordFollowsKeyboardMappingChange();

private:
    // Presses the sentinel chord and waits until it fired: every key event sent before it
    // has then been through the facility. Not Ctrl+Alt+F12: the server's default keymap
    // binds Ctrl+Alt+Fn to switching virtual terminals and eats the key.
    void flushWithSentinel();

    std::unique_ptr<X11TestClient> m_client;
    std::unique_ptr<X11HotkeyFacility> m_facility;
    int m_sentinelFires = 0;
    xcb_keycode_t m_comma = 0;
};

void TestX11Hotkeys::initTestCase()
{
    QVERIFY2(x11::connection(), "these tests need the xcb platform (run them in with_x11.sh)");
    m_client = std::make_unique<X11TestClient>();
    QVERIFY(m_client->isConnected());
    m_comma = m_client->keycodeOf(XK_comma);
    QVERIFY(m_comma != 0);
}

void TestX11Hotkeys::init()
{
    m_facility = std::make_unique<X11HotkeyFacility>();
    m_sentinelFires = 0;
    awaitFuture(m_facility->registerHotkey(logicalChord(Qt::Key_F12, {u"control"_s, u"shift"_s}),
                                           [this] { ++m_sentinelFires; }));
}

void TestX11Hotkeys::cleanup()
{
    m_facility.reset();
}

void TestX11Hotkeys::flushWithSentinel()
{
    const int before = m_sentinelFires;
    QVERIFY(xdotool({u"key"_s, u"ctrl+shift+F12"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(m_sentinelFires, before + 1, 5000);
}

void TestX11Hotkeys::pressedChords_data()
{
    QTest::addColumn<KeyChord>("chord");
    QTest::addColumn<QString>("lockKey");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<int>("fires");

    const KeyChord ctrlShiftComma = logicalChord(Qt::Key_Comma, {u"control"_s, u"shift"_s});
    QTest::newRow("the chord fires") << ctrlShiftComma << QString() << u"ctrl+shift+comma"_s << 1;
    QTest::newRow("the chord fires with NumLock on")
        << ctrlShiftComma << u"Num_Lock"_s << u"ctrl+shift+comma"_s << 1;
    QTest::newRow("the chord fires with CapsLock on")
        << ctrlShiftComma << u"Caps_Lock"_s << u"ctrl+shift+comma"_s << 1;
    QTest::newRow("the key alone does not fire") << ctrlShiftComma << QString() << u"comma"_s << 0;
    QTest::newRow("the key with one of the modifiers does not fire")
        << ctrlShiftComma << QString() << u"shift+comma"_s << 0;
    QTest::newRow("the key with one modifier more does not fire")
        << ctrlShiftComma << QString() << u"ctrl+alt+shift+comma"_s << 0;
    QTest::newRow("a chord of a physical key fires")
        << KeyChord::create(KeyboardKey::physical(hid_usage::keyboardUsage(0x36)),
                            QStringList{u"control"_s, u"shift"_s})
        << QString() << u"ctrl+shift+comma"_s << 1;
    QTest::newRow("a chord with Super fires")
        << logicalChord(Qt::Key_F5, {u"meta"_s, u"alt"_s}) << QString() << u"super+alt+F5"_s << 1;
    QTest::newRow("a letter chord fires")
        << logicalChord(Qt::Key_K, {u"control"_s, u"alt"_s}) << QString() << u"ctrl+alt+k"_s << 1;
    QTest::newRow("a chord without modifiers fires")
        << logicalChord(Qt::Key_F9, {}) << QString() << u"F9"_s << 1;
    // The Fn key is the keyboard's own business; a chord stored with it is grabbed without.
    QTest::newRow("a stored Fn modifier is left out")
        << logicalChord(Qt::Key_K, {u"fn"_s, u"control"_s, u"alt"_s}) << QString()
        << u"ctrl+alt+k"_s << 1;
}

void TestX11Hotkeys::pressedChords()
{
    QFETCH(KeyChord, chord);
    QFETCH(QString, lockKey);
    QFETCH(QString, pressed);
    QFETCH(int, fires);

    int count = 0;
    awaitFuture(m_facility->registerHotkey(chord, [&count] { ++count; }));
    RootKeyRecorder recorder(m_client->keycodeOf(XK_comma));
    if (!lockKey.isEmpty())
        QVERIFY(xdotool({u"key"_s, lockKey}));
    const bool pressedOk = xdotool({u"key"_s, pressed});
    flushWithSentinel();
    if (!lockKey.isEmpty())
        QVERIFY(xdotool({u"key"_s, lockKey})); // off again for the next rows
    QVERIFY(pressedOk);
    QCOMPARE(count, fires);
    if (fires > 0)
        QVERIFY(m_facility->lastPressTime() != XCB_CURRENT_TIME);
    if (!lockKey.isEmpty()) {
        // The lock was really on when the chord arrived.
        const X11Keymap keymap = m_client->keymap();
        const std::uint16_t lockMask = lockKey == u"Num_Lock"_s ? keymap.modifierMaskOf(XK_Num_Lock)
                                                                : std::uint16_t(XCB_MOD_MASK_LOCK);
        QVERIFY(lockMask != 0);
        QVERIFY(recorder.presses > 0);
        QVERIFY(recorder.lastState & lockMask);
    }
}

void TestX11Hotkeys::heldChordFiresOnce()
{
    int count = 0;
    awaitFuture(m_facility->registerHotkey(logicalChord(Qt::Key_Comma, {u"control"_s, u"shift"_s}),
                                           [&count] { ++count; }));
    RootKeyRecorder recorder(m_comma);
    QVERIFY(xdotool({u"keydown"_s, u"ctrl+shift+comma"_s, u"sleep"_s, u"1.5"_s, u"keyup"_s,
                     u"ctrl+shift+comma"_s}));
    flushWithSentinel();
    if (recorder.presses < 2)
        QSKIP("The server sent no auto-repeat for the held key");
    QCOMPARE(count, 1);
    // Released and pressed again: a new press.
    QVERIFY(xdotool({u"key"_s, u"ctrl+shift+comma"_s}));
    flushWithSentinel();
    QCOMPARE(count, 2);
}

void TestX11Hotkeys::chordTakenByAnotherProgram()
{
    QVERIFY(m_client->grabKey(m_comma, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT) == 0);
    const QString error = registrationError(
        m_facility->registerHotkey(logicalChord(Qt::Key_Comma, {u"control"_s, u"shift"_s}), [] {}));
    m_client->ungrabKey(m_comma, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
    QCOMPARE(error, u"Ctrl+Shift+, is already taken by another program"_s);

    // Other chords still work.
    int count = 0;
    awaitFuture(m_facility->registerHotkey(logicalChord(Qt::Key_Comma, {u"control"_s, u"alt"_s}),
                                           [&count] { ++count; }));
    QVERIFY(xdotool({u"key"_s, u"ctrl+alt+comma"_s}));
    flushWithSentinel();
    QCOMPARE(count, 1);
}

void TestX11Hotkeys::failedRegistrationLeavesNoGrab()
{
    // The other program holds only the NumLock variant: the plain one is grabbed first and
    // must be given back when the NumLock one fails.
    const std::uint16_t numLock = m_client->keymap().modifierMaskOf(XK_Num_Lock);
    QVERIFY(numLock != 0);
    const std::uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    QCOMPARE(m_client->grabKey(m_comma, ctrlShift | numLock), 0);
    const QString error = registrationError(
        m_facility->registerHotkey(logicalChord(Qt::Key_Comma, {u"control"_s, u"shift"_s}), [] {}));
    m_client->ungrabKey(m_comma, ctrlShift | numLock);
    QCOMPARE(error, u"Ctrl+Shift+, is already taken by another program"_s);

    QCOMPARE(m_client->grabKey(m_comma, ctrlShift), 0);
    QCOMPARE(m_client->grabKey(m_comma, ctrlShift | XCB_MOD_MASK_LOCK), 0);
    m_client->ungrabKey(m_comma, ctrlShift);
    m_client->ungrabKey(m_comma, ctrlShift | XCB_MOD_MASK_LOCK);
}

void TestX11Hotkeys::probingTellsATakenChordAndGrabsNothing()
{
    const std::uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    const KeyChord chord = logicalChord(Qt::Key_Comma, {u"control"_s, u"shift"_s});
    // Free: the probe succeeds and another program can still take the chord afterwards.
    QCOMPARE(registrationError(m_facility->probeHotkey(chord)), QString());
    QCOMPARE(m_client->grabKey(m_comma, ctrlShift), 0);
    // Taken: the probe fails with the words the log would use.
    QCOMPARE(registrationError(m_facility->probeHotkey(chord)),
             u"Ctrl+Shift+, is already taken by another program"_s);
    m_client->ungrabKey(m_comma, ctrlShift);

    // One of ours: free for us, and probing it leaves our grab working.
    int count = 0;
    awaitFuture(m_facility->registerHotkey(chord, [&count] { ++count; }));
    QCOMPARE(registrationError(m_facility->probeHotkey(chord)), QString());
    QVERIFY(xdotool({u"key"_s, u"ctrl+shift+comma"_s}));
    flushWithSentinel();
    QCOMPARE(count, 1);
}

void TestX11Hotkeys::theHotkeyDialogRefusesAChordAnotherClientHolds()
{
    // Another X client holds Ctrl+Alt+J; the dialog tries the chord before saving it.
    const xcb_keycode_t j = m_client->keycodeOf(XK_j);
    const std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    QCOMPARE(m_client->grabKey(j, ctrlAlt), 0);
    HotkeyService service(
        *m_facility, [] {}, [](const QString&) {});
    HotkeyRecorderDialog dialog(HotkeyService::defaultHotKey(), {}, {},
                                [&service](const KeyChord& chord) { return service.probe(chord); });
    dialog.show();
    QTest::keyClick(dialog.field(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    QTRY_COMPARE(dialog.errorLine()->text(), u"Ctrl+Alt+J is already taken by another program"_s);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.outcome(), HotkeyRecorderDialog::Outcome::none);

    // Once the other client lets go, the same chord saves, and the try grabbed nothing.
    m_client->ungrabKey(j, ctrlAlt);
    QTest::keyClick(dialog.field(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    QTRY_COMPARE(dialog.outcome(), HotkeyRecorderDialog::Outcome::saved);
    QCOMPARE(m_client->grabKey(j, ctrlAlt), 0);
    m_client->ungrabKey(j, ctrlAlt);
}

void TestX11Hotkeys::unregisteredChordStopsFiring()
{
    const KeyChord chord = logicalChord(Qt::Key_Comma, {u"control"_s, u"shift"_s});
    int count = 0;
    awaitFuture(m_facility->registerHotkey(chord, [&count] { ++count; }));
    QVERIFY(xdotool({u"key"_s, u"ctrl+shift+comma"_s}));
    flushWithSentinel();
    QCOMPARE(count, 1);

    // Another chord object with the same key and modifiers names the same hotkey.
    awaitFuture(
        m_facility->unregisterHotkey(logicalChord(Qt::Key_Comma, {u"shift"_s, u"control"_s})));
    QVERIFY(xdotool({u"key"_s, u"ctrl+shift+comma"_s}));
    flushWithSentinel();
    QCOMPARE(count, 1);

    // Every lock variant was released.
    const std::uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    const std::uint16_t numLock = m_client->keymap().modifierMaskOf(XK_Num_Lock);
    const QList<std::uint16_t> lockVariants{0, numLock, XCB_MOD_MASK_LOCK,
                                            std::uint16_t(numLock | XCB_MOD_MASK_LOCK)};
    for (const std::uint16_t locks : lockVariants) {
        QCOMPARE(m_client->grabKey(m_comma, ctrlShift | locks), 0);
        m_client->ungrabKey(m_comma, ctrlShift | locks);
    }
    // Unregistering twice is harmless.
    awaitFuture(m_facility->unregisterHotkey(chord));
}

void TestX11Hotkeys::unusableChords_data()
{
    QTest::addColumn<KeyChord>("chord");
    QTest::addColumn<QString>("message");

    QTest::newRow("a key without an X keysym is refused")
        << logicalChord(Qt::Key_MediaPlay, {u"control"_s})
        << u"Ctrl+Media Play uses a key that cannot be a global hotkey"_s;
    QTest::newRow("a key missing from the layout is refused")
        << logicalChord(Qt::Key_AE, {u"control"_s}) // not on the US layout
        << u"Ctrl+\u00C6 uses a key that is not on the current keyboard layout"_s;
    QTest::newRow("a physical key the table does not know is refused")
        << KeyChord::create(KeyboardKey::physical(0x0c00cd), QStringList{u"control"_s})
        << u"Ctrl+key 0xC00CD uses a key this keyboard does not have"_s;
    QTest::newRow("an unknown modifier name is refused")
        << logicalChord(Qt::Key_Comma, {u"hyper"_s})
        << u", names an unknown modifier key \"hyper\""_s;
}

void TestX11Hotkeys::unusableChords()
{
    QFETCH(KeyChord, chord);
    QFETCH(QString, message);
    QCOMPARE(registrationError(m_facility->registerHotkey(chord, [] {})), message);
}

void TestX11Hotkeys::chordFollowsKeyboardMappingChange()
{
    int count = 0;
    awaitFuture(m_facility->registerHotkey(logicalChord(Qt::Key_Comma, {u"control"_s, u"shift"_s}),
                                           [&count] { ++count; }));

    // A layout change moves the comma to another key.
    const auto spare = m_client->keymap().spareKeycode();
    QVERIFY(spare);
    const QList<xcb_keysym_t> original = m_client->keySymbols(m_comma);
    m_client->setKeySymbols(m_comma, {XK_question});
    m_client->setKeySymbols(*spare, {XK_comma, XK_less});
    const auto restore = qScopeGuard([&] {
        m_client->setKeySymbols(*spare, {});
        m_client->setKeySymbols(m_comma, original);
    });
    // The facility regrabs once the mapping notification reaches it; until then a press
    // goes elsewhere. xdotool looks the comma up afresh each time and presses the new key.
    for (int attempt = 0; attempt < 50 && count == 0; ++attempt) {
        QVERIFY(xdotool({u"key"_s, u"ctrl+shift+comma"_s}));
        flushWithSentinel();
    }
    QCOMPARE(count, 1);
}

QTEST_MAIN(TestX11Hotkeys)
#include "tst_x11_hotkeys.moc"
