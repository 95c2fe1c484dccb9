// SPDX-License-Identifier: MIT
#include "app/providers/system_status_notifiers.h"
#include "app/services/platform/accessibility_service.h"
#include "app/services/platform/hotkey_service.h"
#include "app/services/platform/method_channel.h"
#include "app/services/platform/palette_placement.h"
#include "app/services/platform/startup_service.h"
#include "app/services/platform/window_service.h"
#include "tests/support/await_future.h"
#include "tests/support/fake_desktop.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The list given here is present even when empty, unlike the std::nullopt that some rows pass to
// KeyChord::create directly; comparesChords_data relies on being able to build both forms.
KeyChord chord(int qtKey, QStringList modifiers)
{
    return KeyChord::create(KeyboardKey::logical(std::uint32_t(qtKey)), std::move(modifiers));
}

TransformHotkey assignment(const QString& id, const KeyChord& hotKey)
{
    return TransformHotkey{id, hotKey, false};
}

// A host end that answers with the given value or failure for every method.
struct Host {
    MethodChannel* library = nullptr;
    MethodChannel* host = nullptr;
    QStringList calls;
    QVariantList arguments;
    // Looked up afresh on each call, so a test can swap the behaviour between two calls on the
    // same channel. It has to be set before a call is delivered, because calling an empty
    // std::function throws std::bad_function_call.
    std::function<QFuture<QVariant>(const QString&)> reply;

    explicit Host(QObject* parent)
    {
        std::tie(library, host) = MethodChannel::createPair(u"test"_s, parent);
        // The name and arguments are stored before reply runs, so a call is counted even when
        // reply throws or returns a failed future.
        host->setMethodCallHandler([this](const QString& method, const QVariant& args) {
            calls.append(method);
            arguments.append(args);
            return reply(method);
        });
    }
};

} // namespace

class TestDesktopServices : public QObject {
    Q_OBJECT

private slots:
    void placesThePaletteInTheWorkArea_data();
    void placesThePaletteInTheWorkArea();
    void picksTheWorkAreaUnderThePointer();
    void windowServiceOpensThePaletteOnThePointersScreen();
    void windowServiceCentresThePaletteWhenScreensAreUnknown();
    void windowServiceShowsTheFullWindow();
    void hideForPasteReactivatesTheRememberedProgram();

    void registersTheDefaultChordAndReplacesIt();
    void transformChordsSurviveARefusedOne();
    void operationsRunInCallOrder();
    void pressesReachTheHandlers();
    void comparesChords_data();
    void comparesChords();
    void describesChordsAsLinuxDesktopsDo_data();
    void describesChordsAsLinuxDesktopsDo();
    void aProbeLeavesNothingGrabbed();

    void channelAnswersFromTheEventLoop();
    void channelReportsUnknownMethodsAndMissingHandlers();
    void accessibilityAbsorbsChannelFailures_data();
    void accessibilityAbsorbsChannelFailures();
    void accessibilityStatusSaysWhatIsMissing();
    void refusedLaunchAtLoginIsLoggedAndShowsTheRealState();
    void launchAtLoginSendsTheValueAsAMap();
};

void TestDesktopServices::placesThePaletteInTheWorkArea_data()
{
    QTest::addColumn<PalettePosition>("position");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("origin");
    // The two-point QRect constructor takes an inclusive bottom-right corner. The area is
    // therefore 1440 wide and 850 high, and the sums in the rows use the exclusive edges 1440 and
    // 875.
    const QRect laptop(QPoint(0, 25), QPoint(1439, 874)); // (0,25)-(1440,875)
    // x is 0 + 24, and y is 875 - 24 - 450 = 401.
    QTest::newRow("bottom left keeps 24 from the left and bottom edges")
        << PalettePosition::bottomLeft << QSize(550, 450) << laptop << QPoint(24, 401);
    // x is 1440 - 24 - 550 = 866, and y is 25 + 24 = 49, since the area's own top offset counts
    // too.
    QTest::newRow("top right keeps 24 from the right and top edges")
        << PalettePosition::topRight << QSize(550, 450) << laptop << QPoint(866, 49);
    // x is (1440 - 550) / 2 = 445, and y is 25 + (850 - 450) / 2 = 225. No margin takes part.
    QTest::newRow("centre halves the free space")
        << PalettePosition::center << QSize(550, 450) << laptop << QPoint(445, 225);
    QTest::newRow("bottom is centred horizontally")
        << PalettePosition::bottom << QSize(550, 450) << laptop << QPoint(445, 401);
    // The right-aligned x would be 1440 - 24 - 1600 = -184, so the left edge wins and x becomes 0.
    // The vertical margin is unaffected.
    QTest::newRow("a palette wider than the area starts at its left edge")
        << PalettePosition::topRight << QSize(1600, 450) << laptop << QPoint(0, 49);
    // The bottom-aligned y would be 875 - 24 - 900 = -49, which is raised to the area's top at 25
    // so that the start of the palette stays reachable.
    QTest::newRow("a palette taller than the area starts at its top edge")
        << PalettePosition::bottomRight << QSize(550, 900) << laptop << QPoint(866, 25);
    // With the margin the right edge would lie at 24 + 1420 = 1444, past 1440. The largest x that
    // still fits is 1440 - 1420 = 20, so the margin shrinks instead of the palette leaving the
    // area.
    QTest::newRow("a margin that would push it out is clamped into the area")
        << PalettePosition::bottomLeft << QSize(1420, 450) << laptop << QPoint(20, 401);
}

void TestDesktopServices::placesThePaletteInTheWorkArea()
{
    QFETCH(PalettePosition, position);
    QFETCH(QSize, size);
    QFETCH(QRect, area);
    QFETCH(QPoint, origin);
    QCOMPARE(palettePositionOrigin(position, size, area), origin);
}

void TestDesktopServices::picksTheWorkAreaUnderThePointer()
{
    const QRect left(0, 0, 1000, 800);
    const QRect right(1000, 0, 1000, 800);
    // Without screens there is no area to fall back on, so the result is empty and the caller has
    // to place the window some other way.
    QCOMPARE(pickWorkArea({}, QPoint(5, 5)), std::nullopt);
    QCOMPARE(pickWorkArea({left, right}, QPoint(1500, 10)), right);
    // A QRect of width 1000 starting at 0 covers x from 0 to 999, so x = 1000 belongs to the right
    // area alone and the order of the list does not matter.
    QCOMPARE(pickWorkArea({left, right}, QPoint(1000, 10)), right); // shared edge
    QCOMPARE(pickWorkArea({left, right}, QPoint(999, 799)), left);
    // Outside every area (on a panel): the first area.
    QCOMPARE(pickWorkArea({right, left}, QPoint(500, 900)), right);
}

void TestDesktopServices::windowServiceOpensThePaletteOnThePointersScreen()
{
    RecordingWindow window;
    FixedScreens screens;
    // Each entry holds the work area first and the full screen geometry second. The second
    // screen's areas differ in height, 1050 against 1080, and the pointer at x = 2000 lies within
    // its range of 1280 to 3199.
    screens.list = QList<ScreenInfo>{{QRect(0, 30, 1280, 994), QRect(0, 0, 1280, 1024)},
                                     {QRect(1280, 0, 1920, 1050), QRect(1280, 0, 1920, 1080)}};
    screens.pointer = QPoint(2000, 500);
    Host host(this);
    WindowService service(window, screens, *host.library);
    service.showPalette(PalettePosition::topRight, QSize(550, 450));

    // The x value comes to 2626 in desktop coordinates, so the screen's own offset of 1280 has to
    // be added to the position within it.
    QCOMPARE(window.bounds, QRect(1280 + 1920 - 24 - 550, 24, 550, 450));
    QVERIFY(window.paletteForm);
    QVERIFY(service.isPaletteLayout());
    QVERIFY(service.isVisible());
    // Hiding comes first and showing last, so the changes of size, form and position in between
    // happen while the window is out of sight.
    QCOMPARE(window.calls.first(), u"hide"_s);
    QCOMPARE(window.calls.last(), u"show"_s);
    QVERIFY(window.calls.contains(u"minimum 420x320"_s));
}

void TestDesktopServices::windowServiceCentresThePaletteWhenScreensAreUnknown()
{
    RecordingWindow window;
    FixedScreens screens; // the query answers nothing
    Host host(this);
    WindowService service(window, screens, *host.library);
    service.showPalette(PalettePosition::topLeft, QSize(600, 500));
    // With no area to compute from, the service sets the size and asks the window to centre
    // itself. The null bounds below show that no explicit position was set, so the requested top
    // left is not honoured here.
    QVERIFY(window.calls.contains(u"size 600x500"_s));
    QVERIFY(window.calls.contains(u"center"_s));
    QVERIFY(window.bounds.isNull());

    // A screen without a reported work area counts from (0, 0) with its full size.
    screens.list = QList<ScreenInfo>{{std::nullopt, QRect(0, 0, 800, 600)}};
    screens.pointer = QPoint(10, 10);
    // The same service now finds a screen, so the screens are queried at each showing and not once
    // at construction. The expected origin is (276, 176).
    service.showPalette(PalettePosition::bottomRight, QSize(500, 400));
    QCOMPARE(window.bounds, QRect(800 - 24 - 500, 600 - 24 - 400, 500, 400));
}

void TestDesktopServices::windowServiceShowsTheFullWindow()
{
    RecordingWindow window;
    FixedScreens screens;
    Host host(this);
    WindowService service(window, screens, *host.library);
    service.showPalette(PalettePosition::center, QSize(550, 450));
    // Drops the calls made by showPalette, so the exact list below covers the switch to the full
    // window alone.
    window.calls.clear();
    service.showFullWindow();
    // The comparison covers order as well as content: the form changes before the size is set, and
    // centring follows the size because it depends on it. The palette's 550x450 is not carried
    // over.
    QCOMPARE(window.calls,
             (QStringList{u"hide"_s, u"full form"_s, u"size 1000x700"_s, u"center"_s, u"show"_s}));
    QVERIFY(!service.isPaletteLayout());
    service.hideWindow();
    QVERIFY(!service.isVisible());
}

void TestDesktopServices::hideForPasteReactivatesTheRememberedProgram()
{
    RecordingWindow window;
    // Set directly on the fake because nothing was shown through the service; otherwise the check
    // that the window got hidden would prove nothing.
    window.visible = true;
    FixedScreens screens;
    Host host(this);
    host.reply = [](const QString&) {
        return MethodChannel::answer();
    };
    WindowService service(window, screens, *host.library);
    // The program in front has to be remembered before hideForPaste asks the host to bring it
    // back. The expected calls show one request for each step, in that order.
    awaitFuture(service.rememberSourceApp());
    awaitFuture(service.hideForPaste());
    QVERIFY(!window.visible);
    QCOMPARE(host.calls, (QStringList{u"rememberFrontApp"_s, u"restoreFrontApp"_s}));

    // The host's failure reaches the caller.
    host.reply = [](const QString&) {
        return MethodChannel::answerError(ChannelException::error(u"gone"_s, u"no window"_s));
    };
    // The window is already hidden by the first call, yet the host is asked again and its error
    // travels through the returned future until awaitFuture rethrows it.
    QVERIFY_THROWS_EXCEPTION(ChannelException, awaitFuture(service.hideForPaste()));
}

void TestDesktopServices::registersTheDefaultChordAndReplacesIt()
{
    FakeHotkeyFacility facility;
    // The fake names its entries through this function, so registered(), taken, press() and log
    // all work with texts such as "Ctrl+Alt+K" instead of chord objects.
    facility.describe = describeChord;
    HotkeyService service(
        facility, [] {}, [](const QString&) {});
    // std::nullopt stands for "no chord chosen" and selects the default hotkey, as the comparison
    // with defaultHotKey() below confirms.
    QVERIFY(awaitFuture(service.registerHotkey(std::nullopt)));
    QCOMPARE(facility.registered(), QStringList{u"Ctrl+Shift+,"_s});
    QVERIFY(hotKeyChordEquals(*service.registeredHotkey(), HotkeyService::defaultHotKey()));

    // Registering again first removes the registered chord: one registration remains.
    QVERIFY(awaitFuture(service.registerHotkey(std::nullopt)));
    QCOMPARE(facility.registered(), QStringList{u"Ctrl+Shift+,"_s});
    // In the log, "+" marks a registration and "-" a removal. The removal sits between the two
    // registrations, so the service does not try to grab a chord that it still holds itself.
    QCOMPARE(facility.log,
             (QStringList{u"+Ctrl+Shift+,"_s, u"-Ctrl+Shift+,"_s, u"+Ctrl+Shift+,"_s}));

    // A chord another program holds: logged, false, nothing registered.
    facility.taken = {u"Ctrl+Alt+K"_s};
    // The expected message has to be announced before the call that logs it. QTest also fails the
    // test if the message does not appear, so this line checks the wording as well.
    QTest::ignoreMessage(QtWarningMsg, "Failed to register hotkey Ctrl+Alt+K: Ctrl+Alt+K is "
                                       "already taken by another program");
    // The modifiers are given as alt, control but reported as Ctrl+Alt. The old chord is released
    // before the new one is tried, so a refusal leaves the service with no chord at all, not with
    // the previous one.
    QVERIFY(!awaitFuture(service.registerHotkey(chord(Qt::Key_K, {u"alt"_s, u"control"_s}))));
    QVERIFY(!service.registeredHotkey());
    QVERIFY(facility.registered().isEmpty());
}

void TestDesktopServices::transformChordsSurviveARefusedOne()
{
    FakeHotkeyFacility facility;
    facility.describe = describeChord;
    facility.taken = {u"Ctrl+2"_s};
    HotkeyService service(
        facility, [] {}, [](const QString&) {});
    QTest::ignoreMessage(QtWarningMsg, "Failed to register transform hotkey Ctrl+2 for "
                                       "case.lower: Ctrl+2 is already taken by another "
                                       "program");
    // The refused chord stands in the middle of the list, so the test shows both that earlier
    // registrations are kept and that later ones are still attempted. The call as a whole does not
    // fail.
    awaitFuture(service.registerTransformHotkeys(
        {assignment(u"case.upper"_s, chord(Qt::Key_1, {u"control"_s})),
         assignment(u"case.lower"_s, chord(Qt::Key_2, {u"control"_s})),
         assignment(u"case.title"_s, chord(Qt::Key_3, {u"control"_s}))}));
    // The ids come back in alphabetical order, not in the order of registration.
    QCOMPARE(service.registeredTransformHotkeys().keys(),
             (QStringList{u"case.title"_s, u"case.upper"_s}));
    QCOMPARE(facility.registered(), (QStringList{u"Ctrl+1"_s, u"Ctrl+3"_s}));

    // The whole list is replaced on every change.
    awaitFuture(service.registerTransformHotkeys(
        {assignment(u"case.snake"_s, chord(Qt::Key_4, {u"control"_s}))}));
    QCOMPARE(facility.registered(), QStringList{u"Ctrl+4"_s});
    // Disposing gives back what is still held, and both the facility and the service's own list
    // have to end up empty.
    awaitFuture(service.dispose());
    QVERIFY(facility.registered().isEmpty());
    QVERIFY(service.registeredTransformHotkeys().isEmpty());
}

void TestDesktopServices::operationsRunInCallOrder()
{
    FakeHotkeyFacility facility;
    facility.describe = describeChord;
    facility.delayMs = 15; // every facility answer arrives later
    HotkeyService service(
        facility, [] {}, [](const QString&) {});
    const QList<TransformHotkey> list{assignment(u"case.upper"_s, chord(Qt::Key_U, {u"meta"_s}))};
    // Recording starts and ends while the first registration is still running.
    service.registerHotkey(std::nullopt);
    service.registerTransformHotkeys(list);
    service.unregisterHotkey();
    service.unregisterTransformHotkeys();
    service.registerHotkey(std::nullopt);
    // Waiting for the last operation is enough, because it cannot finish before the ones queued
    // ahead of it.
    awaitFuture(service.registerTransformHotkeys(list));
    // An unregister that overtook its own registration would find nothing to remove and leave the
    // chord grabbed. The log therefore has to show grab, release, grab for both chords, in the
    // order of the calls.
    QCOMPARE(facility.log, (QStringList{u"+Ctrl+Shift+,"_s, u"+Super+U"_s, u"-Ctrl+Shift+,"_s,
                                        u"-Super+U"_s, u"+Ctrl+Shift+,"_s, u"+Super+U"_s}));
    QCOMPARE(facility.registered(), (QStringList{u"Ctrl+Shift+,"_s, u"Super+U"_s}));
}

void TestDesktopServices::pressesReachTheHandlers()
{
    FakeHotkeyFacility facility;
    facility.describe = describeChord;
    int globalPresses = 0;
    QStringList transformPresses;
    // Both handlers write to locals by reference. These are declared before the service and so are
    // destroyed after it.
    HotkeyService service(
        facility, [&] { ++globalPresses; },
        [&](const QString& id) { transformPresses.append(id); });
    awaitFuture(service.registerHotkey(std::nullopt));
    awaitFuture(service.registerTransformHotkeys(
        {assignment(u"case.upper"_s, chord(Qt::Key_U, {u"control"_s, u"alt"_s}))}));
    facility.press(u"Ctrl+Shift+,"_s);
    facility.press(u"Ctrl+Alt+U"_s);
    // Each press raises one handler only: the global chord does not show up among the transform
    // ids, and the transform chord does not raise the counter.
    QCOMPARE(globalPresses, 1);
    QCOMPARE(transformPresses, QStringList{u"case.upper"_s});
}

void TestDesktopServices::comparesChords_data()
{
    QTest::addColumn<KeyChord>("a");
    QTest::addColumn<KeyChord>("b");
    QTest::addColumn<bool>("equal");
    const KeyChord physicalComma =
        KeyChord::create(KeyboardKey::physical(0x00070036), QStringList{u"shift"_s, u"control"_s});
    QTest::newRow("modifiers in another order are the same chord")
        << chord(Qt::Key_K, {u"shift"_s, u"meta"_s}) << chord(Qt::Key_K, {u"meta"_s, u"shift"_s})
        << true;
    QTest::newRow("an extra modifier makes another chord")
        << chord(Qt::Key_K, {u"meta"_s, u"shift"_s}) << chord(Qt::Key_K, {u"meta"_s}) << false;
    // The default hotkey is built from a logical key and physicalComma from a physical code, so
    // the comparison has to bring both to a common form before it can match them.
    QTest::newRow("a logical key equals the physical key that produces it")
        << HotkeyService::defaultHotKey() << physicalComma << true;
    QTest::newRow("no modifiers and an empty list are the same")
        << KeyChord::create(KeyboardKey::logical(Qt::Key_F5), std::nullopt) << chord(Qt::Key_F5, {})
        << true;
    QTest::newRow("different keys differ")
        << chord(Qt::Key_F5, {u"control"_s}) << chord(Qt::Key_F6, {u"control"_s}) << false;
    // The same unknown key is compared with itself and still gives false. hotKeyChordEquals is
    // therefore not reflexive, and code must not rely on it to find an unresolvable chord again.
    QTest::newRow("an unknown key equals nothing")
        << KeyChord::create(KeyboardKey::logical(0x7fffffff), std::nullopt)
        << KeyChord::create(KeyboardKey::logical(0x7fffffff), std::nullopt) << false;
    QTest::newRow("fn never reaches Linux, so it does not tell chords apart")
        << chord(Qt::Key_K, {u"fn"_s, u"control"_s}) << chord(Qt::Key_K, {u"control"_s}) << true;
}

void TestDesktopServices::describesChordsAsLinuxDesktopsDo_data()
{
    QTest::addColumn<KeyChord>("chord");
    QTest::addColumn<QString>("text");
    QTest::newRow("the default hotkey shows its comma")
        << HotkeyService::defaultHotKey() << u"Ctrl+Shift+,"_s;
    QTest::newRow("a physical key reads as on a US layout")
        << KeyChord::create(KeyboardKey::physical(0x00070036),
                            QStringList{u"shift"_s, u"control"_s})
        << u"Ctrl+Shift+,"_s;
    // The input lists meta before alt, but the text puts Alt first. The output follows a set
    // modifier order, so equal chords read the same however they were entered.
    QTest::newRow("meta is the Super key, spelled after the others")
        << chord(Qt::Key_F5, {u"meta"_s, u"alt"_s}) << u"Alt+Super+F5"_s;
    QTest::newRow("fn is left out") << chord(Qt::Key_K, {u"fn"_s, u"control"_s}) << u"Ctrl+K"_s;
    QTest::newRow("keys with names")
        << chord(Qt::Key_Space, {u"control"_s, u"alt"_s}) << u"Ctrl+Alt+Space"_s;
    QTest::newRow("Return reads as Enter")
        << chord(Qt::Key_Return, {u"control"_s}) << u"Ctrl+Enter"_s;
    QTest::newRow("a chord without modifiers is its key") << chord(Qt::Key_F9, {}) << u"F9"_s;
}

void TestDesktopServices::describesChordsAsLinuxDesktopsDo()
{
    // This local hides the helper function chord() for the rest of the method, so chords cannot be
    // built with the helper here.
    QFETCH(KeyChord, chord);
    QFETCH(QString, text);
    QCOMPARE(describeChord(chord), text);
    // The key caps are produced by a separate function. Joining them with "+" and expecting the
    // same text keeps the two renderings in step.
    QCOMPARE(chord_label::keyCaps(chord).join(u'+'), text);
}

void TestDesktopServices::aProbeLeavesNothingGrabbed()
{
    FakeHotkeyFacility facility;
    facility.describe = describeChord;
    facility.taken = {u"Ctrl+Alt+K"_s};
    HotkeyService service(
        facility, [] {}, [](const QString&) {});
    awaitFuture(service.registerHotkey(std::nullopt));
    // Stays empty if the probe does not throw, in which case the comparison below fails. No
    // separate check for a missing exception is needed.
    QString error;
    try {
        awaitFuture(service.probe(chord(Qt::Key_K, {u"control"_s, u"alt"_s})));
    } catch (const HotkeyRegistrationError& e) {
        error = e.message();
    }
    QCOMPARE(error, u"Ctrl+Alt+K is already taken by another program"_s);
    // A free chord completes without an exception; if one were thrown here, it would leave the
    // test and fail it.
    awaitFuture(service.probe(chord(Qt::Key_J, {u"control"_s, u"alt"_s})));
    QCOMPARE(facility.registered(), QStringList{u"Ctrl+Shift+,"_s});
    // A "?" entry is a probe. No "+" or "-" follows the first entry, so probing neither grabs the
    // tested chord nor releases the registered one, even for a moment.
    QCOMPARE(facility.log, (QStringList{u"+Ctrl+Shift+,"_s, u"?Ctrl+Alt+K"_s, u"?Ctrl+Alt+J"_s}));
}

void TestDesktopServices::comparesChords()
{
    QFETCH(KeyChord, a);
    QFETCH(KeyChord, b);
    QFETCH(bool, equal);
    QCOMPARE(hotKeyChordEquals(a, b), equal);
    // Swapping the operands guards against a comparison that looks at only one side, for example
    // one that misses an extra modifier in the second chord.
    QCOMPARE(hotKeyChordEquals(b, a), equal);
}

void TestDesktopServices::channelAnswersFromTheEventLoop()
{
    Host host(this);
    host.reply = [](const QString& method) {
        return MethodChannel::answer(method.size());
    };
    QFuture<QVariant> answer = host.library->invokeMethod(u"four"_s, QVariantMap{{u"a"_s, 1}});
    // These checks have to come before awaitFuture runs the event loop. They show that the handler
    // is not called from inside invokeMethod, so callers can finish their own setup first.
    QVERIFY(!answer.isFinished());
    QVERIFY(host.calls.isEmpty());
    QCOMPARE(awaitFuture(answer).toInt(), 4);
    QCOMPARE(host.arguments.first().toMap().value(u"a"_s).toInt(), 1);
}

void TestDesktopServices::channelReportsUnknownMethodsAndMissingHandlers()
{
    Host host(this);
    // The return type has to be written out: a lambda that only throws is deduced as returning
    // void and would not convert to the std::function in Host.
    host.reply = [](const QString& method) -> QFuture<QVariant> {
        throw ChannelException::notImplemented(method);
    };
    try {
        awaitFuture(host.library->invokeMethod(u"nothing"_s));
        QFAIL("an unknown method must fail");
    } catch (const ChannelException& error) {
        QCOMPARE(error.kind(), ChannelException::Kind::notImplemented);
    }
    // An empty handler takes the host off the channel. The error kind then differs from that of a
    // handler which rejects the method, so callers can tell the two cases apart.
    host.host->setMethodCallHandler({});
    try {
        awaitFuture(host.library->invokeMethod(u"anything"_s));
        QFAIL("a call nobody answers must fail");
    } catch (const ChannelException& error) {
        QCOMPARE(error.kind(), ChannelException::Kind::noHandler);
    }
}

void TestDesktopServices::accessibilityAbsorbsChannelFailures_data()
{
    QTest::addColumn<int>("answerKind"); // 0 value, 1 null, 2 error, 3 not implemented
    QTest::addColumn<bool>("trusted");
    QTest::newRow("true is trusted") << 0 << true;
    QTest::newRow("a null answer counts as false") << 1 << false;
    QTest::newRow("an error answer counts as false") << 2 << false;
    QTest::newRow("an older host without the method counts as false") << 3 << false;
}

void TestDesktopServices::accessibilityAbsorbsChannelFailures()
{
    QFETCH(int, answerKind);
    QFETCH(bool, trusted);
    Host host(this);
    host.reply = [answerKind](const QString& method) -> QFuture<QVariant> {
        switch (answerKind) {
        case 0:
            return MethodChannel::answer(true);
        case 1:
            return MethodChannel::answer();
        case 2:
            return MethodChannel::answerError(ChannelException::error(u"x"_s, u"broken"_s));
        default:
            throw ChannelException::notImplemented(method);
        }
    };
    // Only the error rows announce a message, because a null answer is a valid reply and is not
    // logged. Announcing it for every row would fail the first two.
    if (answerKind >= 2)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"accessibility isTrusted failed"_s));
    AccessibilityService service(*host.library);
    QCOMPARE(awaitFuture(service.isTrusted()), trusted);
}

void TestDesktopServices::accessibilityStatusSaysWhatIsMissing()
{
    Host host(this);
    QVariant answer = CaptureAccess{u"X11"_s, {CaptureAccess::Gap::noXFixes}}.toChannelValue();
    // The lambda refers to the local answer, so assigning to that variable later changes what the
    // host reports next. An invalid QVariant makes it fail instead.
    host.reply = [&answer](const QString& method) -> QFuture<QVariant> {
        if (method != u"captureAccess")
            throw ChannelException::notImplemented(method);
        if (!answer.isValid())
            return MethodChannel::answerError(ChannelException::error(u"x"_s, u"broken"_s));
        return MethodChannel::answer(answer);
    };
    AccessibilityService service(*host.library);
    AccessibilityStatusNotifier status(service);
    QVERIFY(status.value().isLoading());
    // Before the first answer the result is unknown, which is kept apart from false so that a view
    // need not warn too early.
    QCOMPARE(status.captureWorks(), std::nullopt);
    QTRY_VERIFY(!status.value().isLoading());
    // A degraded desktop still captures.
    QCOMPARE(status.captureWorks(), std::optional(true));
    QCOMPARE(status.value().value->gaps, QList{CaptureAccess::Gap::noXFixes});

    // Checking again keeps what was known while it loads.
    answer = CaptureAccess{u"X11"_s, {CaptureAccess::Gap::noXTest}}.toChannelValue();
    QFuture<void> refreshed = status.refresh();
    // The state goes back to loading at once, while hasValue() still holds. A view can keep
    // showing the previous result instead of going blank.
    QVERIFY(status.value().isLoading());
    QVERIFY(status.value().hasValue());
    awaitFuture(refreshed);
    QCOMPARE(status.captureWorks(), std::optional(false));

    // A host that cannot say is shown as not working.
    answer = QVariant();
    awaitFuture(status.refresh());
    QCOMPARE(status.value().state, AsyncValue<CaptureAccess>::State::error);
    // After a failed check the result is false and not std::nullopt: unknown applies only while
    // the first answer is pending.
    QCOMPARE(status.captureWorks(), std::optional(false));
}

void TestDesktopServices::refusedLaunchAtLoginIsLoggedAndShowsTheRealState()
{
    Host host(this);
    host.reply = [](const QString& method) -> QFuture<QVariant> {
        if (method == u"setEnabled"_s)
            return MethodChannel::answerError(
                ChannelException::error(u"autostart_failed"_s, u"read-only folder"_s));
        return MethodChannel::answer(false);
    };
    StartupService service(*host.library);
    StartupEnabledNotifier enabled(service);
    QTRY_VERIFY(enabled.value().hasValue());
    // The logged text joins the error's code and message with a colon, so both parts of the host's
    // answer can be found in the log.
    QTest::ignoreMessage(QtWarningMsg, "[Quellor Text] launch-at-login setEnabled(true) failed: "
                                       "autostart_failed: read-only folder");
    awaitFuture(enabled.setEnabled(true));
    QCOMPARE(enabled.value().value, std::optional<bool>(false));
    // One isEnabled call comes from the initial load and the second follows the refused change.
    // The shown value is thus read back from the host and not assumed from the request.
    QCOMPARE(host.calls.count(u"isEnabled"_s), 2);

    // A host that answers nothing: every boolean is false, never an error.
    host.reply = [](const QString&) {
        return MethodChannel::answerError(ChannelException::error(u"x"_s, u"y"_s));
    };
    QVERIFY(!awaitFuture(service.isSupported()));
    QVERIFY(!awaitFuture(service.wasLaunchedAtLogin()));
}

void TestDesktopServices::launchAtLoginSendsTheValueAsAMap()
{
    Host host(this);
    host.reply = [](const QString&) {
        return MethodChannel::answer();
    };
    StartupService service(*host.library);
    awaitFuture(service.setEnabled(false));
    QCOMPARE(host.calls, QStringList{u"setEnabled"_s});
    // Comparing the whole map also rejects additional entries, so the argument is exactly one
    // boolean under "value".
    QCOMPARE(host.arguments.first().toMap(), (QVariantMap{{u"value"_s, false}}));
}

// The class is declared in a .cpp file, so the code moc generates for it has to be included after
// the class definition.
QTEST_MAIN(TestDesktopServices)
#include "tst_desktop_services.moc"
