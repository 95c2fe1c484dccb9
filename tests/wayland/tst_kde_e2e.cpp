// SPDX-License-Identifier: MIT
// The program end to end on a headless KDE Plasma session (KWin with its virtual backend,
// the desktop portal with its KDE backend), with mousepad as the source program: the
// hotkeys bound through the shortcut portal and pressed as keys (kwin_fake_keys, through
// KWin's fake-input protocol), the selection read from the primary selection, the result
// pasted through the RemoteDesktop portal and the clipboard put back; the result is read
// from the file mousepad saves. One KWin, one copy of the program and one editor serve
// every case, in order. Runs under tests/support/with_kde.sh; a failing wait leaves a
// screenshot of the desktop.
#include "app/core/settings/preference_keys.h"
#include "app/core/settings/preferences_store.h"
#include "tests/support/run_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kDocument = u"alpha beta gamma\n"_s;

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString run(const QString& program, const QStringList& arguments, int timeoutMs = 10000)
{
    return QString::fromUtf8(runProcess(program, arguments, {}, timeoutMs).out).trimmed();
}

// Presses keys as a keyboard would: "key:ctrl+a", "type:upper", "sleep:300".
void keys(const QStringList& steps)
{
    const ProcessResult result =
        runProcess(QStringLiteral(KWIN_FAKE_KEYS_EXECUTABLE), steps, {}, 20000);
    if (result.exitCode != 0)
        qWarning().noquote() << "kwin_fake_keys:" << QString::fromUtf8(result.err);
}

QString clipboardText()
{
    return run(u"wl-paste"_s, {u"--no-newline"_s}, 3000);
}

QString primaryText()
{
    return run(u"wl-paste"_s, {u"--primary"_s, u"--no-newline"_s}, 3000);
}

// Serves the clipboard with the text until the test ends (wl-copy stays to answer).
void setClipboard(const QString& text)
{
    runProcess(u"wl-copy"_s, {text}, {}, 5000);
}

QString transformHotkeysJson()
{
    // UPPERCASE on Ctrl+F1, which KWin holds (switch to desktop 1), and lowercase with no
    // preview on Ctrl+Alt+L.
    return uR"([{"transformId":"case.upper","hotKey":{"identifier":"e2e-1","key":{"keyId":%1},)"
           uR"("modifiers":["control"],"scope":"system"},"skipPreview":false},)"
           uR"({"transformId":"case.lower","hotKey":{"identifier":"e2e-2","key":{"keyId":%2},)"
           uR"("modifiers":["control","alt"],"scope":"system"},"skipPreview":true}])"_s.arg(
               QString::number(Qt::Key_F1), QString::number(Qt::Key_L));
}

} // namespace

class TestKdeE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void theDesktopSaysWhichHotkeysItBound();
    void thePaletteHotkeyPastesIntoTheEditorAndTheClipboardComesBack();
    void aSkipPreviewTransformKeyPastesWithNoWindow();

private:
    QString log() const { return readFile(m_dir.filePath(u"app.log"_s)); }
    // Waits for the condition; on failure, leaves a screenshot named after the step.
    bool step(const QString& name, const std::function<bool()>& condition, int timeoutMs = 15000);
    bool selectAllInEditor();
    QString saveAndRead(const QString& changed);

    QTemporaryDir m_dir;
    QProcess m_app;
    QProcess m_editor;
    QString m_document;
};

bool TestKdeE2e::step(const QString& name, const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QTest::qWait(50);
    }
    if (condition())
        return true;
    const QString shots = QDir::temp().filePath(u"quellor-kde-e2e"_s);
    QDir().mkpath(shots);
    const QString shot = shots + u'/' + QString(name).replace(u' ', u'-') + u".png"_s;
    runProcess(u"spectacle"_s, {u"-b"_s, u"-n"_s, u"-f"_s, u"-o"_s, shot}, {}, 30000);
    qWarning().noquote() << "Step failed:" << name << "- screenshot:" << shot;
    qWarning().noquote() << "Program log:\n" << log();
    return false;
}

bool TestKdeE2e::selectAllInEditor()
{
    // Once the editor has the focus and its text, Ctrl+A makes the primary selection.
    runProcess(u"wl-copy"_s, {u"--primary"_s, u"--clear"_s}, {}, 5000);
    return step(u"select all"_s, [] {
        keys({u"key:ctrl+a"_s});
        return !primaryText().isEmpty();
    });
}

QString TestKdeE2e::saveAndRead(const QString& changed)
{
    // The editor may take the keyboard back a moment after our window goes: Ctrl+S again
    // until the file changes (saving twice does no harm).
    QElapsedTimer sinceSave;
    step(u"saved"_s, [this, &changed, &sinceSave] {
        if (!sinceSave.isValid() || sinceSave.elapsed() > 1000) {
            keys({u"key:ctrl+s"_s});
            sinceSave.start();
        }
        return readFile(m_document) == changed;
    });
    return readFile(m_document);
}

void TestKdeE2e::initTestCase()
{
    if (!qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(u"KDE"_s) ||
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        QSKIP("needs tests/support/with_kde.sh");
    for (const QString& program : {u"mousepad"_s, u"wl-paste"_s, u"spectacle"_s}) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP(qPrintable(program + u" is not installed"_s));
    }
    QVERIFY(m_dir.isValid());
    {
        PreferencesStore store(m_dir.filePath(u"config/halvark/quellor-text.conf"_s));
        store.set(prefs::hasCompletedOnboarding, true);
        store.set(prefs::launchAtLoginPromptDismissed, true);
        store.set(prefs::transformHotkeys, std::optional<QString>(transformHotkeysJson()));
        store.flush();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"config"_s));
    env.insert(u"XDG_DATA_HOME"_s, m_dir.filePath(u"data"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    env.insert(u"QUELLOR_PRICING_FEED_URL"_s, u"http://127.0.0.1:9/api.json"_s);
    env.insert(u"QUELLOR_TRACE_PALETTE"_s, u"1"_s);
    m_app.setProcessEnvironment(env);
    m_app.setStandardOutputFile(m_dir.filePath(u"app.log"_s), QIODevice::Append);
    m_app.setStandardErrorFile(m_dir.filePath(u"app.log"_s), QIODevice::Append);
    m_app.start(QStringLiteral(QUELLOR_TEXT_EXECUTABLE), {u"--launched-at-login"_s});
    QVERIFY(m_app.waitForStarted());
    QVERIFY(step(
        u"hotkeys set up"_s, [this] { return log().contains(u"Hotkeys set up"_s); }, 30000));

    // The editor starts last, so it has the focus.
    m_document = m_dir.filePath(u"doc.txt"_s);
    QFile document(m_document);
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write(kDocument.toUtf8());
    document.close();
    QProcessEnvironment editorEnv = QProcessEnvironment::systemEnvironment();
    editorEnv.insert(u"GDK_BACKEND"_s, u"wayland"_s);
    m_editor.setProcessEnvironment(editorEnv);
    m_editor.setStandardOutputFile(QProcess::nullDevice());
    m_editor.setStandardErrorFile(QProcess::nullDevice());
    m_editor.start(u"mousepad"_s, {m_document});
    QVERIFY(m_editor.waitForStarted());
}

void TestKdeE2e::cleanupTestCase()
{
    for (QProcess* process : {&m_app, &m_editor}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished();
    }
}

void TestKdeE2e::theDesktopSaysWhichHotkeysItBound()
{
    // Ctrl+Shift+, is matched on KDE as the symbol it types; KWin keeps Ctrl+F1 for itself,
    // which its portal does not say but its shortcut service does.
    const QString text = log();
    QVERIFY2(text.contains(u"The desktop bound 2 of 3 global shortcuts (Ctrl+Shift+, as Ctrl+<, "
                           "Ctrl+Alt+L); refused: Ctrl+F1."_s),
             qPrintable(text));
    QVERIFY(text.contains(u"Failed to register transform hotkey Ctrl+F1 for case.upper: another "
                          "shortcut of the desktop holds that key"_s));
    QVERIFY(text.contains(
        u"Hotkeys set up: Ctrl+Shift+, (the desktop's Ctrl+<); 1 of 2 transform hotkeys."_s));
}

void TestKdeE2e::thePaletteHotkeyPastesIntoTheEditorAndTheClipboardComesBack()
{
    setClipboard(u"earlier"_s);
    QVERIFY(selectAllInEditor());
    auto count = [this](const QString& step) {
        return log().count(step);
    };
    const qsizetype searched = count(u"palette: searched"_s);
    // The chord as the user presses it: Ctrl, Shift and the comma key.
    const qsizetype painted = count(u"palette: painted"_s);
    QElapsedTimer sincePress;
    sincePress.start();
    keys({u"key:ctrl+shift+comma"_s});
    QVERIFY(step(u"palette painted"_s, [&] { return count(u"palette: painted"_s) > painted; }));
    qInfo().noquote() << u"Key press to palette painted: at most %1 ms"_s.arg(sincePress.elapsed());
    keys({u"sleep:300"_s, u"type:upper"_s});
    QVERIFY(
        step(u"palette searched"_s, [&] { return count(u"palette: searched"_s) >= searched + 5; }));
    keys({u"key:enter"_s});
    QVERIFY(step(u"palette ran"_s, [&] { return count(u"palette: run ended"_s) >= 1; }));
    keys({u"sleep:300"_s, u"key:enter"_s});
    // The clipboard comes back once the editor has fetched the result.
    QVERIFY(step(u"clipboard restored"_s, [] { return clipboardText() == u"earlier"; }));
    QCOMPARE(saveAndRead(u"ALPHA BETA GAMMA\n"_s), u"ALPHA BETA GAMMA\n"_s);
}

void TestKdeE2e::aSkipPreviewTransformKeyPastesWithNoWindow()
{
    setClipboard(u"before"_s);
    QVERIFY(selectAllInEditor());
    const qsizetype pasted = log().count(u"headless: pasted"_s);
    const qsizetype paletteSteps = log().count(u"palette:"_s);
    keys({u"key:ctrl+alt+l"_s});
    QVERIFY(step(u"pasted with no window"_s,
                 [&] { return log().count(u"headless: pasted"_s) > pasted; }));
    QVERIFY(step(u"clipboard restored"_s, [] { return clipboardText() == u"before"; }));
    QCOMPARE(log().count(u"palette:"_s), paletteSteps);
    QCOMPARE(saveAndRead(u"alpha beta gamma\n"_s), u"alpha beta gamma\n"_s);
}

QTEST_GUILESS_MAIN(TestKdeE2e)
#include "tst_kde_e2e.moc"
