// SPDX-License-Identifier: MIT
// Full hotkey cycles over a real editor (mousepad) under the conditions that break a
// careless capture and paste: a clipboard manager recording everything, rich and empty
// clipboards, a Cyrillic layout, hotkey modifiers still held, and a storm of presses.
// Each case prints its figures (cycles run, formats compared, failures).

#include "host/x11/x11_keymap.h"
#include "tests/support/desktop_e2e.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <X11/keysym.h>
#include <xcb/xtest.h>

namespace {

const QString kUpper = u"ALPHA BETA GAMMA\n"_s;
const QString kPastedMarker = u"headless: pasted"_s;

struct Figures {
    int cycles = 0;
    int formatsCompared = 0;
    QStringList failures;
};

// What the user copied earlier, in three formats, as a rich-text program offers it.
QList<std::pair<QString, QByteArray>> userFormats()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {{u"text/plain"_s, QByteArrayLiteral("the user's own words")},
            {u"text/html"_s, QByteArrayLiteral("<p>the user's <b>own</b> words</p>")},
            {u"image/png"_s, png}};
}

// The test process owns the clipboard and serves it, as the program the user copied from.
void putUserClipboard()
{
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : userFormats())
        data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

// The formats that differ from the user's, empty when every one is byte-identical.
QStringList clipboardDifferences(Figures& figures)
{
    QStringList differ;
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    for (const auto& [format, bytes] : userFormats()) {
        ++figures.formatsCompared;
        if (!now || now->data(format) != bytes)
            differ.append(format);
    }
    return differ;
}

// The user's keyboard: keys pressed by keycode, as a physical keyboard does, whatever
// layout group is active (xdotool would look the symbols up in the active group instead).
class Keyboard {
public:
    Keyboard()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_keymap(X11Keymap::fetch(m_connection))
    {
    }
    ~Keyboard() { xcb_disconnect(m_connection); }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    void down(xcb_keysym_t symbol) { fake(XCB_KEY_PRESS, symbol); }
    void up(xcb_keysym_t symbol) { fake(XCB_KEY_RELEASE, symbol); }
    void chord(const QList<xcb_keysym_t>& symbols)
    {
        for (const xcb_keysym_t symbol : symbols)
            down(symbol);
        for (auto it = symbols.crbegin(); it != symbols.crend(); ++it)
            up(*it);
    }

private:
    void fake(std::uint8_t type, xcb_keysym_t symbol)
    {
        xcb_test_fake_input(m_connection, type, m_keymap.keycodeOf(symbol).value_or(0),
                            XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        // A round trip: the key is through before the next step.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    X11Keymap m_keymap;
};

QString primarySelection()
{
    return QString::fromUtf8(
        runProcess(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"primary"_s}, {}, 5000).out);
}

// Transform hotkeys that apply at once: UPPERCASE on Ctrl+Alt+U, lowercase on Ctrl+Alt+L,
// Title Case on Ctrl+Shift+Y (a chord whose modifiers a user may still hold).
QString transformHotkeys()
{
    const auto entry = [](const QString& id, int key, const QString& modifiers) {
        return uR"({"transformId":"%1","hotKey":{"identifier":"%1-%2","key":{"keyId":%2},)"
               uR"("modifiers":[%3],"scope":"system"},"skipPreview":true})"_s.arg(
                   id, QString::number(key), modifiers);
    };
    return u"["_s + entry(u"case.upper"_s, Qt::Key_U, uR"("control","alt")"_s) + u","_s +
           entry(u"case.lower"_s, Qt::Key_L, uR"("control","alt")"_s) + u","_s +
           entry(u"case.title"_s, Qt::Key_Y, uR"("control","shift")"_s) + u"]"_s;
}

qint64 residentKib(qint64 pid)
{
    const QString status = readFile(u"/proc/%1/status"_s.arg(pid));
    for (const QString& line : status.split(u'\n')) {
        if (line.startsWith(u"VmRSS:"))
            return line.section(u':', 1).trimmed().section(u' ', 0, 0).toLongLong();
    }
    return -1;
}

} // namespace

class TestStressE2e : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    void theActiveWindowsSelectionIsCapturedWithoutTheClipboard();
    void anotherProgramsSelectionFallsBackToTheCopyChord();
    void aClipboardManagerRecordsNothingOfOurs();
    void anEmptyClipboardStaysEmpty();
    void aCyrillicLayoutStillCapturesAndPastes();
    void heldModifiersLetNoStrayShortcutThrough_data();
    void heldModifiersLetNoStrayShortcutThrough();
    void aHotkeyStormLeavesEveryCycleApplied();

private:
    // Starts the program with the transform hotkeys (and the copy chord forced if asked).
    bool startApp(bool alwaysCopy = false);
    // Makes the editor's whole text the selection and reads it back through PRIMARY.
    QString editorText();
    // One cycle: select all, press the chord, wait until the program says the result was
    // pasted; then the editor must hold `expected` and (unless told otherwise) the clipboard
    // the user's formats. Failures are noted in the figures with the cycle's number.
    bool cycle(const std::function<void()>& pressChord, const QString& expected,
               bool userClipboard = true);
    void note(const QString& failure);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppInstance> m_app;
    std::unique_ptr<Editor> m_editor;
    Figures m_figures;
    Figures m_total;
};

void TestStressE2e::init()
{
    m_figures = {};
    m_dir = std::make_unique<QTemporaryDir>();
    m_app = std::make_unique<AppInstance>(m_dir->filePath(u"app"_s));
    m_editor = std::make_unique<Editor>(m_dir->filePath(u"doc.txt"_s), u"mousepad"_s);
    QVERIFY2(m_editor->isOpen(), "mousepad did not open");
    putUserClipboard();
}

void TestStressE2e::cleanup()
{
    qInfo().noquote() << u"stress figures: %1: cycles %2, formats compared %3, failures %4"_s
                             .arg(QString::fromLatin1(QTest::currentTestFunction()))
                             .arg(m_figures.cycles)
                             .arg(m_figures.formatsCompared)
                             .arg(m_figures.failures.size());
    for (const QString& failure : std::as_const(m_figures.failures))
        qInfo().noquote() << u"  failed: "_s + failure;
    m_total.cycles += m_figures.cycles;
    m_total.formatsCompared += m_figures.formatsCompared;
    m_total.failures += m_figures.failures;
    if (QTest::currentTestFailed() && m_app)
        qInfo().noquote() << "Program log:\n" << m_app->log();
    m_app.reset();
    m_editor.reset();
    m_dir.reset();
}

void TestStressE2e::cleanupTestCase()
{
    qInfo().noquote() << u"stress figures: all: cycles %1, formats compared %2, failures %3"_s
                             .arg(m_total.cycles)
                             .arg(m_total.formatsCompared)
                             .arg(m_total.failures.size());
}

bool TestStressE2e::startApp(bool alwaysCopy)
{
    m_app->writeSettings([alwaysCopy](PreferencesStore& store) {
        store.set(prefs::transformHotkeys, std::optional<QString>(transformHotkeys()));
        store.set(prefs::alwaysCopySelection, alwaysCopy);
    });
    return m_app->start();
}

QString TestStressE2e::editorText()
{
    bringToFront(m_editor->window());
    Keyboard keys;
    keys.chord({XK_Control_L, XK_a});
    QString text;
    waitUntil([&] { return !(text = primarySelection()).isEmpty(); }, 5000);
    return text;
}

void TestStressE2e::note(const QString& failure)
{
    m_figures.failures.append(u"cycle %1: "_s.arg(m_figures.cycles) + failure);
}

bool TestStressE2e::cycle(const std::function<void()>& pressChord, const QString& expected,
                          bool userClipboard)
{
    ++m_figures.cycles;
    const qsizetype before = m_app->log().count(kPastedMarker);
    bringToFront(m_editor->window());
    Keyboard keys;
    keys.chord({XK_Control_L, XK_a});
    // mousepad publishes the selection once it has handled the key.
    waitUntil([] { return !primarySelection().isEmpty(); }, 5000);
    pressChord();
    const bool pasted = waitUntil([&] {
        return m_app->log().count(kPastedMarker) > before || !visibleAppWindow().isEmpty();
    });
    if (!pasted || m_app->log().count(kPastedMarker) == before) {
        note(u"the result was not pasted (nothing captured?)"_s);
        // The palette opened instead: close it for the next cycle.
        press(u"Escape"_s);
        waitUntil([] { return visibleAppWindow().isEmpty(); }, 3000);
        return false;
    }
    bool ok = true;
    const QString text = editorText();
    if (text != expected) {
        note(u"the editor holds %1 instead of %2"_s.arg(
            QString::fromLatin1(text.toUtf8().toPercentEncoding()),
            QString::fromLatin1(expected.toUtf8().toPercentEncoding())));
        ok = false;
    }
    if (userClipboard) {
        const QStringList differ = clipboardDifferences(m_figures);
        if (!differ.isEmpty()) {
            note(u"the clipboard lost the user's "_s + differ.join(u", "_s));
            ok = false;
        }
    }
    return ok;
}

void TestStressE2e::theActiveWindowsSelectionIsCapturedWithoutTheClipboard()
{
    QVERIFY(startApp());
    // The palette opens on the captured text while the clipboard was never taken over:
    // this process still owns it.
    m_editor->focusAndSelectAll();
    QVERIFY(waitUntil([] { return primarySelection() == kDocument; }));
    press(u"ctrl+shift+comma"_s);
    QVERIFY(paletteFocused());
    QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
    press(u"Escape"_s);
    QVERIFY(waitUntil([] { return visibleAppWindow().isEmpty(); }));

    QVERIFY(cycle([] { press(u"ctrl+alt+u"_s); }, kUpper));
    QVERIFY(cycle([] { press(u"ctrl+alt+l"_s); }, kDocument));
    QCOMPARE(m_figures.failures, QStringList());
}

void TestStressE2e::anotherProgramsSelectionFallsBackToTheCopyChord()
{
    QVERIFY(startApp());
    QProcess owner;
    const auto ownPrimary = [&owner] {
        // -quiet keeps xclip in the foreground, so it ends with the process object.
        owner.start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"primary"_s, u"-i"_s});
        owner.write("words of another program");
        owner.closeWriteChannel();
        return waitUntil([] { return primarySelection() == u"words of another program"; });
    };
    const auto stopOwner = qScopeGuard([&owner] {
        owner.kill();
        owner.waitForFinished();
    });

    // mousepad drops its selection when another program takes PRIMARY: the copy chord
    // copies nothing, so nothing is pasted and the palette opens empty. xclip's words are
    // not taken for mousepad's.
    m_editor->focusAndSelectAll();
    QVERIFY(ownPrimary());
    bringToFront(m_editor->window());
    ++m_figures.cycles;
    press(u"ctrl+alt+u"_s);
    QVERIFY(paletteFocused());
    QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
    press(u"Escape"_s);
    QVERIFY(waitUntil([] { return visibleAppWindow().isEmpty(); }));
    QCOMPARE(editorText(), kDocument);
    owner.kill();
    owner.waitForFinished();

    // FeatherPad does not publish a selection made with Ctrl+A as PRIMARY, and keeps it
    // while xclip holds PRIMARY: the copy chord takes FeatherPad's text, not xclip's.
    Editor featherpad(m_dir->filePath(u"other.txt"_s));
    QVERIFY(featherpad.isOpen());
    featherpad.focusAndSelectAll();
    QVERIFY(ownPrimary());
    bringToFront(featherpad.window());
    const qsizetype before = m_app->log().count(kPastedMarker);
    ++m_figures.cycles;
    press(u"ctrl+alt+u"_s);
    QVERIFY(waitUntil([&] { return m_app->log().count(kPastedMarker) > before; }));
    QCOMPARE(featherpad.saveAndRead(), kUpper);
    // The copy went through the clipboard, which came back whole.
    QVERIFY(!QGuiApplication::clipboard()->ownsClipboard());
    QCOMPARE(clipboardDifferences(m_figures), QStringList());
}

void TestStressE2e::aClipboardManagerRecordsNothingOfOurs()
{
    // CopyQ ignores what the clipboard held when it started, and then the same content
    // again: it starts on an empty clipboard and sees the user copy.
    QGuiApplication::clipboard()->clear();
    QProcess copyq;
    copyq.setStandardOutputFile(QProcess::nullDevice());
    copyq.setStandardErrorFile(QProcess::nullDevice());
    copyq.start(u"copyq"_s, {u"--start-server"_s});
    QVERIFY(copyq.waitForStarted());
    const auto copyqRun = [](const QStringList& arguments) {
        return QString::fromUtf8(runProcess(u"copyq"_s, arguments, {}, 10000).out);
    };
    // The server answers once it runs; then it records what the user copies.
    QVERIFY(waitUntil([&] { return !copyqRun({u"count"_s}).trimmed().isEmpty(); }, 20000));
    const auto history = [&] {
        QStringList items;
        const int count = copyqRun({u"count"_s}).trimmed().toInt();
        for (int i = 0; i < count; ++i)
            items.append(copyqRun({u"read"_s, QString::number(i)}));
        return items;
    };
    // Its clipboard monitor starts a moment after the server answers: the user copies
    // (something else, then the words) until it has noticed.
    bool recorded = false;
    for (int attempt = 0; attempt < 10 && !recorded; ++attempt) {
        QGuiApplication::clipboard()->setText(u"an earlier copy %1"_s.arg(attempt));
        QTest::qWait(200);
        putUserClipboard();
        recorded = waitUntil([&] { return history().contains(u"the user's own words"_s); }, 2000);
    }
    QVERIFY2(recorded, qPrintable(history().join(u'|')));

    QVERIFY(startApp());
    const QStringList ours{kUpper, kDocument};
    for (int i = 0; i < 6; ++i) {
        const bool upper = i % 2 == 0;
        cycle([upper] { press(upper ? u"ctrl+alt+u"_s : u"ctrl+alt+l"_s); },
              upper ? kUpper : kDocument);
        const QStringList items = history();
        for (const QString& item : items) {
            if (ours.contains(item))
                note(u"the clipboard manager recorded "_s + item.trimmed());
        }
    }
    copyqRun({u"exit"_s});
    copyq.waitForFinished(5000);
    QCOMPARE(m_figures.failures, QStringList());
}

void TestStressE2e::anEmptyClipboardStaysEmpty()
{
    QGuiApplication::clipboard()->clear();
    QVERIFY(
        waitUntil([] { return QGuiApplication::clipboard()->mimeData()->formats().isEmpty(); }));
    QVERIFY(startApp());
    cycle([] { press(u"ctrl+alt+u"_s); }, kUpper, false);
    // Neither the captured text nor the result is left there.
    QVERIFY(waitUntil([] { return QGuiApplication::clipboard()->text().isEmpty(); }, 5000));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    QCOMPARE(m_figures.failures, QStringList());
}

void TestStressE2e::aCyrillicLayoutStillCapturesAndPastes()
{
    // The copy chord is forced, so both Ctrl+C and Ctrl+V have to find their keys.
    QVERIFY(startApp(true));
    QCOMPARE(runProcess(u"setxkbmap"_s, {u"-layout"_s, u"us,ru"_s, u"-option"_s, u""_s,
                                         u"-option"_s, u"grp:caps_toggle"_s})
                 .exitCode,
             0);
    const auto restoreLayout = qScopeGuard([] {
        runProcess(u"setxkbmap"_s, {u"-layout"_s, u"us"_s, u"-option"_s, u""_s});
    });
    Keyboard keys;
    keys.chord({XK_ISO_Next_Group});
    // The Russian group is active: the key of "c" now types "с" (Cyrillic es).
    bringToFront(m_editor->window());
    keys.chord({XK_Control_L, XK_End});
    keys.chord({XK_c});
    const QString cyrillic = kDocument + QChar(0x0441);
    QCOMPARE(editorText(), cyrillic);

    QVERIFY(cycle([&keys] { keys.chord({XK_Control_L, XK_Alt_L, XK_u}); }, cyrillic.toUpper()));
    QVERIFY(cycle([&keys] { keys.chord({XK_Control_L, XK_Alt_L, XK_l}); }, cyrillic));
    QCOMPARE(m_figures.failures, QStringList());
}

void TestStressE2e::heldModifiersLetNoStrayShortcutThrough_data()
{
    QTest::addColumn<bool>("alwaysCopy");
    QTest::newRow("capture from the selection") << false;
    QTest::newRow("capture with the copy chord") << true;
}

void TestStressE2e::heldModifiersLetNoStrayShortcutThrough()
{
    QFETCH(bool, alwaysCopy);
    QVERIFY(startApp(alwaysCopy));
    Keyboard keys;
    // The user presses Ctrl+Shift+Y and keeps Ctrl+Shift down a while after the capture
    // starts: a copy or paste chord sent now would reach mousepad as Ctrl+Shift+C/V.
    QVERIFY(cycle(
        [&keys] {
            keys.down(XK_Control_L);
            keys.down(XK_Shift_L);
            keys.chord({XK_y});
            QTest::qWait(600);
            keys.up(XK_Shift_L);
            keys.up(XK_Control_L);
        },
        u"Alpha Beta Gamma\n"_s));
    // Nothing else happened in mousepad: no second window or dialog, and it is still active.
    QCOMPARE(xdotool({u"search"_s, u"--onlyvisible"_s, u"--class"_s, u"mousepad"_s})
                 .split(u'\n', Qt::SkipEmptyParts)
                 .size(),
             1);
    QCOMPARE(xdotool({u"getactivewindow"_s}), m_editor->window());
    QCOMPARE(m_figures.failures, QStringList());
}

void TestStressE2e::aHotkeyStormLeavesEveryCycleApplied()
{
    QVERIFY(startApp());
    const qint64 pid = m_app->processId();
    bringToFront(m_editor->window());
    Keyboard keys;
    keys.chord({XK_Control_L, XK_a});
    // 30 presses 40 ms apart, an Escape between each two.
    QStringList storm{u"key"_s, u"--delay"_s, u"20"_s};
    for (int i = 0; i < 30; ++i)
        storm << u"ctrl+shift+comma"_s << u"Escape"_s;
    xdotool(storm);
    QVERIFY(m_app->isRunning());
    // Whatever the last press left open is dismissed as a user would.
    if (!waitUntil([] { return visibleAppWindow().isEmpty(); }, 3000))
        press(u"Escape"_s);
    QVERIFY(waitUntil([] { return visibleAppWindow().isEmpty(); }));

    qint64 startKib = 0;
    int applied = 0;
    for (int i = 0; i < 25; ++i) {
        const bool upper = i % 2 == 0;
        if (cycle([upper] { press(upper ? u"ctrl+alt+u"_s : u"ctrl+alt+l"_s); },
                  upper ? kUpper : kDocument))
            ++applied;
        // The first cycle settles what a first run allocates once.
        if (i == 0)
            startKib = residentKib(pid);
    }
    const qint64 endKib = residentKib(pid);
    qInfo().noquote() << u"stress figures: storm: 30 presses, %1 of 25 cycles applied, resident "
                         u"memory %2 KiB after the first cycle, %3 KiB after the last"_s
                             .arg(applied)
                             .arg(startKib)
                             .arg(endKib);
    QVERIFY(m_app->isRunning());
    QCOMPARE(applied, 25);
    QVERIFY(startKib > 0 && endKib > 0);
    QVERIFY2(endKib - startKib < 2048, qPrintable(u"grew by %1 KiB"_s.arg(endKib - startKib)));
    QCOMPARE(m_figures.failures, QStringList());
}

QTEST_MAIN(TestStressE2e)
#include "tst_stress_e2e.moc"
