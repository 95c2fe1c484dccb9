// SPDX-License-Identifier: MIT
// The program end to end on a headless Wayland compositor (sway), with a Wayland-native
// editor (mousepad) as the source program. The compositor binds the keys to
// `Quellor_Text trigger`, as a user of sway would; wl-clipboard sets and reads the
// clipboard; wayland_keys presses the chords. Runs under tests/support/with_sway.sh.
#include "app/core/settings/preference_keys.h"
#include "app/core/settings/preferences_store.h"
#include "tests/support/run_process.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kDocument = u"alpha beta gamma\n"_s;

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QTest::qWait(50);
    }
    return condition();
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString run(const QString& program, const QStringList& arguments, int timeoutMs = 10000)
{
    return QString::fromUtf8(runProcess(program, arguments, {}, timeoutMs).out).trimmed();
}

void keys(const QStringList& chords)
{
    run(QStringLiteral(WAYLAND_KEYS_EXECUTABLE), chords);
}

QString swaymsg(const QStringList& arguments)
{
    return run(u"swaymsg"_s, arguments);
}

bool windowShown(const QString& appId)
{
    return swaymsg({u"-t"_s, u"get_tree"_s}).contains(u"\"app_id\": \""_s + appId + u'"');
}

QString focusedAppId()
{
    const QString tree = swaymsg({u"-t"_s, u"get_tree"_s});
    // The focused node's app_id follows its "focused": true within the same object.
    const qsizetype focused = tree.indexOf(u"\"focused\": true"_s);
    if (focused < 0)
        return {};
    const qsizetype appId = tree.indexOf(u"\"app_id\": "_s, focused);
    const qsizetype nextNode = tree.indexOf(u"\"focused\": "_s, focused + 10);
    if (appId < 0 || (nextNode >= 0 && appId > nextNode))
        return {};
    const qsizetype start = tree.indexOf(u'"', appId + 10) + 1;
    return tree.mid(start, tree.indexOf(u'"', start) - start);
}

QString clipboardText()
{
    return run(u"wl-paste"_s, {u"--no-newline"_s}, 3000);
}

// Serves the clipboard with the text until the test ends (wl-copy stays to answer).
void setClipboard(const QString& text, bool primary = false)
{
    QStringList arguments;
    if (primary)
        arguments << u"--primary"_s;
    arguments << text;
    runProcess(u"wl-copy"_s, arguments, {}, 5000);
}

QString transformHotkeysJson(const QString& transformId, bool skipPreview)
{
    return uR"([{"transformId":"%1","hotKey":{"identifier":"e2e","key":{"keyId":%2},)"
           uR"("modifiers":["control","alt"],"scope":"system"},"skipPreview":%3}])"_s.arg(
               transformId, QString::number(Qt::Key_U), skipPreview ? u"true"_s : u"false"_s);
}

// One copy of the program with its own configuration and data; the runtime folder is the
// session's, where the compositor's `trigger` finds it.
class AppInstance {
public:
    explicit AppInstance(const QString& root)
        : m_root(root)
    {
    }
    ~AppInstance() { stop(); }

    QString log() const { return readFile(m_root + u"/app.log"_s); }

    template <typename Write>
    void writeSettings(Write write)
    {
        PreferencesStore store(m_root + u"/config/halvark/quellor-text.conf"_s);
        store.set(prefs::hasCompletedOnboarding, true);
        store.set(prefs::launchAtLoginPromptDismissed, true);
        write(store);
        store.flush();
    }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, m_root + u"/config"_s);
        env.insert(u"XDG_DATA_HOME"_s, m_root + u"/data"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        env.insert(u"QUELLOR_PRICING_FEED_URL"_s, u"http://127.0.0.1:9/api.json"_s);
        env.insert(u"QUELLOR_TRACE_PALETTE"_s, u"1"_s);
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(env);
        m_process->setStandardErrorFile(m_root + u"/app.log"_s, QIODevice::Append);
        m_process->setStandardOutputFile(m_root + u"/app.log"_s, QIODevice::Append);
        m_process->start(QStringLiteral(QUELLOR_TEXT_EXECUTABLE), {u"--launched-at-login"_s});
        return m_process->waitForStarted() &&
               waitUntil([this] { return log().contains(u"Hotkeys set up"_s); });
    }

    void stop()
    {
        if (!m_process)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished();
        m_process.reset();
    }

private:
    QString m_root;
    std::unique_ptr<QProcess> m_process;
};

// Mousepad on a file, on the Wayland backend of GTK.
class Editor {
public:
    explicit Editor(const QString& path)
        : m_path(path)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(kDocument.toUtf8());
    }
    ~Editor() { close(); }

    bool open()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"GDK_BACKEND"_s, u"wayland"_s);
        m_process.setProcessEnvironment(env);
        m_process.setProgram(u"mousepad"_s);
        m_process.setArguments({m_path});
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        return m_process.waitForStarted() &&
               waitUntil([] { return focusedAppId() == u"mousepad"; });
    }

    void focusAndSelectAll()
    {
        swaymsg({u"[app_id=\"mousepad\"] focus"_s});
        waitUntil([] { return focusedAppId() == u"mousepad"; });
        keys({u"ctrl+a"_s});
        waitUntil([] { return !run(u"wl-paste"_s, {u"--primary"_s}, 2000).isEmpty(); }, 3000);
    }

    // Saves once the editor shows a change (its title gains a star), or the wait ends, and
    // answers the file's text.
    QString saveAndRead(int waitMs = 5000)
    {
        waitUntil(
            [] {
                return swaymsg({u"-t"_s, u"get_tree"_s}).contains(u"\"name\": \"*"_s);
            },
            waitMs);
        swaymsg({u"[app_id=\"mousepad\"] focus"_s});
        waitUntil([] { return focusedAppId() == u"mousepad"; });
        keys({u"ctrl+s"_s});
        waitUntil([this] { return readFile(m_path) != kDocument; }, waitMs);
        return readFile(m_path);
    }

    void close()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QString m_path;
    QProcess m_process;
};

// foot, a Wayland-native terminal, under an app id of the test's choosing, running a shell
// that writes the first line typed into it to a file.
class Terminal {
public:
    Terminal(const QString& appId, const QString& linePath)
        : m_appId(appId)
        , m_linePath(linePath)
    {
    }
    ~Terminal() { close(); }

    bool open()
    {
        m_process.setProgram(u"foot"_s);
        m_process.setArguments({u"--app-id="_s + m_appId, u"sh"_s, u"-c"_s,
                                uR"(IFS= read -r line; printf '%s' "$line" > "$1"; sleep 60)"_s,
                                u"sh"_s, m_linePath});
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        return m_process.waitForStarted() &&
               waitUntil([this] { return focusedAppId() == m_appId; });
    }

    // Ends the line in the terminal and answers what the shell read, once it wrote it.
    QString enterAndReadLine()
    {
        swaymsg({u"[app_id=\""_s + m_appId + u"\"] focus"_s});
        waitUntil([this] { return focusedAppId() == m_appId; });
        run(u"wtype"_s, {u"-k"_s, u"Return"_s});
        waitUntil([this] { return QFile::exists(m_linePath); }, 5000);
        return readFile(m_linePath);
    }

    void close()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QString m_appId;
    QString m_linePath;
    QProcess m_process;
};

} // namespace

class TestWaylandE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void thePaletteLoopPastesIntoTheEditorAndTheClipboardComesBack();
    void aSkipPreviewTransformKeyPastesWithNoWindow();
    void aSourceWindowClosedBeforeThePasteKeepsTheResultOnTheClipboard();
    void anEmptySelectionOpensThePaletteSayingSo();
    void theTriggerCommandWithNoRunningCopy();
    void aTerminalGetsTheTerminalsPasteChord_data();
    void aTerminalGetsTheTerminalsPasteChord();
    void chordsThePortalRefusesAreNotClaimedAtStart();

private:
    QString executable() const { return QStringLiteral(QUELLOR_TEXT_EXECUTABLE); }
    void bind(const QString& chord, const QString& command)
    {
        swaymsg({u"bindsym "_s + chord + u" exec "_s + executable() + u' ' + command});
    }

    std::unique_ptr<QProcess> m_keyboard;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppInstance> m_app;
    std::unique_ptr<Editor> m_editor;
};

void TestWaylandE2e::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("SWAYSOCK"))
        QSKIP("needs tests/support/with_sway.sh");
    // A keyboard on the headless seat before any window takes the focus.
    m_keyboard = std::make_unique<QProcess>();
    m_keyboard->start(QStringLiteral(WAYLAND_KEYS_EXECUTABLE), {u"--hold"_s});
    QVERIFY(m_keyboard->waitForStarted());
    QTest::qWait(300);
    bind(u"ctrl+period"_s, u"trigger"_s);
    bind(u"ctrl+comma"_s, u"trigger --transform case.upper"_s);
}

void TestWaylandE2e::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_app = std::make_unique<AppInstance>(m_dir->path());
    m_editor = std::make_unique<Editor>(m_dir->filePath(u"doc.txt"_s));
    setClipboard(u"earlier"_s);
}

void TestWaylandE2e::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo().noquote() << "Program log:\n" << m_app->log();
    m_app.reset();
    m_editor.reset();
    m_dir.reset();
}

void TestWaylandE2e::thePaletteLoopPastesIntoTheEditorAndTheClipboardComesBack()
{
    m_app->writeSettings([](PreferencesStore&) {});
    QVERIFY(m_app->start());
    QVERIFY(m_app->log().contains(u"Desktop: Wayland"_s));
    QVERIFY(m_editor->open());
    m_editor->focusAndSelectAll();
    keys({u"ctrl+period"_s});
    QVERIFY(waitUntil([] { return focusedAppId() == u"quellor-text"; }));
    auto steps = [this](const QString& step) {
        return m_app->log().count(step);
    };
    const qsizetype searched = steps(u"palette: searched"_s);
    run(u"wtype"_s, {u"-d"_s, u"30"_s, u"upper"_s});
    QVERIFY(waitUntil([&] { return steps(u"palette: searched"_s) >= searched + 5; }));
    run(u"wtype"_s, {u"-k"_s, u"Return"_s});
    QVERIFY(waitUntil([&] { return steps(u"palette: run ended"_s) == 1; }));
    QTest::qWait(500);
    run(u"wtype"_s, {u"-k"_s, u"Return"_s});
    QVERIFY(waitUntil([] { return !windowShown(u"quellor-text"_s); }));
    // The clipboard comes back once the editor has fetched the result.
    QVERIFY(waitUntil([] { return clipboardText() == u"earlier"; }));
    QCOMPARE(m_editor->saveAndRead(), u"ALPHA BETA GAMMA\n"_s);
}

void TestWaylandE2e::aSkipPreviewTransformKeyPastesWithNoWindow()
{
    m_app->writeSettings([](PreferencesStore& store) {
        store.set(prefs::transformHotkeys,
                  std::optional<QString>(transformHotkeysJson(u"case.upper"_s, true)));
    });
    QVERIFY(m_app->start());
    QVERIFY(m_editor->open());
    m_editor->focusAndSelectAll();
    keys({u"ctrl+comma"_s});
    QVERIFY(waitUntil([this] { return m_app->log().contains(u"headless: pasted"_s); }));
    QVERIFY(waitUntil([] { return clipboardText() == u"earlier"; }));
    // The result landed without our window ever taking the focus.
    QVERIFY(!m_app->log().contains(u"palette:"_s));
    QCOMPARE(m_editor->saveAndRead(), u"ALPHA BETA GAMMA\n"_s);
}

void TestWaylandE2e::aSourceWindowClosedBeforeThePasteKeepsTheResultOnTheClipboard()
{
    m_app->writeSettings([](PreferencesStore&) {});
    QVERIFY(m_app->start());
    QVERIFY(m_editor->open());
    m_editor->focusAndSelectAll();
    keys({u"ctrl+period"_s});
    QVERIFY(waitUntil([] { return focusedAppId() == u"quellor-text"; }));
    run(u"wtype"_s, {u"-d"_s, u"30"_s, u"upper"_s});
    QVERIFY(waitUntil([this] { return m_app->log().count(u"palette: searched"_s) >= 5; }));
    run(u"wtype"_s, {u"-k"_s, u"Return"_s});
    QVERIFY(waitUntil([this] { return m_app->log().contains(u"palette: run ended"_s); }));
    m_editor->close();
    QVERIFY(waitUntil([] { return !windowShown(u"mousepad"_s); }));
    swaymsg({u"[app_id=\"quellor-text\"] focus"_s});
    run(u"wtype"_s, {u"-k"_s, u"Return"_s});
    // Nothing is typed into whatever window has the focus now; the result waits on the
    // clipboard and the user is told so.
    QVERIFY(waitUntil([this] { return m_app->log().contains(u"Result copied — press Ctrl+V"_s); }));
    QCOMPARE(clipboardText(), u"ALPHA BETA GAMMA"_s);
}

void TestWaylandE2e::anEmptySelectionOpensThePaletteSayingSo()
{
    m_app->writeSettings([](PreferencesStore&) {});
    QVERIFY(m_app->start());
    QVERIFY(m_editor->open());
    runProcess(u"wl-copy"_s, {u"--primary"_s, u"--clear"_s}, {}, 5000);
    keys({u"ctrl+period"_s});
    QVERIFY(waitUntil([] { return focusedAppId() == u"quellor-text"; }));
    // Escape puts the palette away; nothing reaches the editor or the clipboard.
    run(u"wtype"_s, {u"-k"_s, u"Escape"_s});
    QVERIFY(waitUntil([] { return !windowShown(u"quellor-text"_s); }));
    QCOMPARE(m_editor->saveAndRead(1500), kDocument);
    QCOMPARE(clipboardText(), u"earlier"_s);
}

void TestWaylandE2e::theTriggerCommandWithNoRunningCopy()
{
    // A transform's trigger does not start a copy behind the user's back.
    const ProcessResult transform =
        runProcess(executable(), {u"trigger"_s, u"--transform"_s, u"case.upper"_s}, {}, 10000);
    QCOMPARE(transform.exitCode, 1);
    QVERIFY(transform.err.contains("Quellor Text is not running"));
    const ProcessResult bad = runProcess(executable(), {u"trigger"_s, u"--transform"_s}, {}, 10000);
    QCOMPARE(bad.exitCode, 2);
}

void TestWaylandE2e::aTerminalGetsTheTerminalsPasteChord_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QStringList>("userTerminals");
    QTest::addColumn<bool>("pasted");
    QTest::newRow("foot, a terminal everyone knows") << u"foot"_s << QStringList() << true;
    QTest::newRow("a terminal the user named")
        << u"quellor-e2e-term"_s << QStringList{u"Quellor-E2E-Term"_s} << true;
    // Plain Ctrl+V reaches the shell and pastes nothing: the result must stay.
    QTest::newRow("a terminal nobody named") << u"quellor-e2e-term"_s << QStringList() << false;
}

void TestWaylandE2e::aTerminalGetsTheTerminalsPasteChord()
{
    QFETCH(QString, appId);
    QFETCH(QStringList, userTerminals);
    QFETCH(bool, pasted);
    m_app->writeSettings([&userTerminals](PreferencesStore& store) {
        store.set(prefs::transformHotkeys,
                  std::optional<QString>(transformHotkeysJson(u"case.upper"_s, true)));
        store.set(prefs::terminalWindowClasses, userTerminals);
    });
    QVERIFY(m_app->start());
    Terminal terminal(appId, m_dir->filePath(u"line.txt"_s));
    QVERIFY(terminal.open());
    // The text the user highlighted (the capture reads the primary selection).
    setClipboard(u"alpha beta"_s, true);
    keys({u"ctrl+comma"_s});
    QVERIFY(waitUntil([this] { return m_app->log().contains(u"headless: pasted"_s); }));
    if (pasted) {
        QVERIFY(waitUntil([] { return clipboardText() == u"earlier"; }));
        QCOMPARE(terminal.enterAndReadLine(), u"ALPHA BETA"_s);
    } else {
        // Nothing took the result, so the old clipboard is not put back over it.
        QVERIFY(
            waitUntil([this] { return m_app->log().contains(u"Result copied — press Ctrl+V"_s); }));
        QCOMPARE(clipboardText(), u"ALPHA BETA"_s);
    }
}

void TestWaylandE2e::chordsThePortalRefusesAreNotClaimedAtStart()
{
    // A desktop portal on the session's bus that refuses every bind. Where the desktop's
    // own portal is installed, the bus started it for an earlier copy of the program (which
    // asks it for the colour scheme), and it holds the name: it goes first.
    const QString portalName = u"org.freedesktop.portal.Desktop"_s;
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (bus->isServiceRegistered(portalName)) {
        ::kill(pid_t(bus->servicePid(portalName).value()), SIGTERM);
        QVERIFY(waitUntil([bus, &portalName] { return !bus->isServiceRegistered(portalName); }));
    }
    QProcess portal;
    portal.start(QStringLiteral(FAKE_PORTAL_EXECUTABLE), {u"--refuse-bind"_s});
    QVERIFY(portal.waitForStarted());
    QVERIFY(waitUntil([&portal] {
        portal.waitForReadyRead(50);
        return portal.readAllStandardOutput().contains("ready");
    }));
    m_app->writeSettings([](PreferencesStore& store) {
        store.set(prefs::transformHotkeys,
                  std::optional<QString>(transformHotkeysJson(u"case.upper"_s, true)));
    });
    QVERIFY(m_app->start());
    const QString log = m_app->log();
    QVERIFY(log.contains(u"hotkeys: GlobalShortcuts portal"_s));
    QVERIFY(log.contains(u"Hotkeys set up: none; 0 of 1 transform hotkeys."_s));
    QVERIFY(log.contains(
        QRegularExpression(u"Failed to register hotkey [^\\n]*: the desktop refused it"_s)));
    m_app->stop();
    portal.closeWriteChannel();
    if (!portal.waitForFinished(3000))
        portal.kill();
}

QTEST_GUILESS_MAIN(TestWaylandE2e)
#include "tst_wayland_e2e.moc"
