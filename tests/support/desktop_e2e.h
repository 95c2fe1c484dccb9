// SPDX-License-Identifier: MIT
#pragma once

// The desktop end-to-end tests' tools: the real program started as a user starts it, a
// real editor as the program the text comes from, and xdotool as the user's hands.

#include "app/core/settings/preference_keys.h"
#include "app/core/settings/preferences_store.h"
#include "tests/support/run_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>

// The test files name the program's executable before including this.
#ifndef QUELLOR_TEXT_EXECUTABLE
#error "QUELLOR_TEXT_EXECUTABLE must name the program under test"
#endif

using namespace Qt::StringLiterals;

// What the editor holds when it opens.
inline const QString kDocument = u"alpha beta gamma\n"_s;

inline QString xdotool(const QStringList& arguments)
{
    return QString::fromUtf8(runProcess(u"xdotool"_s, arguments, {}, 15000).out).trimmed();
}

// Keeps the event loop turning while waiting: the test owns the clipboard and must answer.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000)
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

// Brings a window to the front; without a window manager to ask, gives it the focus directly.
inline void bringToFront(const QString& window)
{
    xdotool({u"windowactivate"_s, u"--sync"_s, window});
    if (qEnvironmentVariable("E2E_UNTRUSTED") == u"no-wm")
        xdotool({u"windowfocus"_s, u"--sync"_s, window});
}

inline QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One copy of the program with its own configuration, data and runtime folders.
class AppInstance {
public:
    explicit AppInstance(const QString& root)
        : m_root(root)
    {
        for (const char* folder : {"config", "data", "runtime"})
            QDir(m_root).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~AppInstance() { stop(); }

    QString configDir() const { return m_root + u"/config"_s; }
    QString runtimeDir() const { return m_root + u"/runtime"_s; }
    QString logPath() const { return m_root + u"/app.log"_s; }
    QString log() const { return readFile(logPath()); }

    template <typename Write>
    void writeSettings(Write write)
    {
        PreferencesStore store(configDir() + u"/halvark/quellor-text.conf"_s);
        // Nothing of the first-start steps gets in the way of these runs.
        store.set(prefs::hasCompletedOnboarding, true);
        store.set(prefs::launchAtLoginPromptDismissed, true);
        write(store);
        store.flush();
    }

    bool onboardingRecorded() const
    {
        return PreferencesStore(configDir() + u"/halvark/quellor-text.conf"_s)
            .value(prefs::hasCompletedOnboarding);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, configDir());
        env.insert(u"XDG_DATA_HOME"_s, m_root + u"/data"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir());
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        // No network here: the price feed fails at once instead of waiting for DNS.
        env.insert(u"QUELLOR_PRICING_FEED_URL"_s, u"http://127.0.0.1:9/api.json"_s);
        // The palette says when each step is done, so the tests wait for it, not a clock.
        env.insert(u"QUELLOR_TRACE_PALETTE"_s, u"1"_s);
        // Settings says where the focus is, so the tests drive it by keyboard.
        env.insert(u"QUELLOR_TRACE_SETTINGS"_s, u"1"_s);
        // The dialogs drawn inside the window say when they open and close and what the
        // first-use ones show.
        env.insert(u"QUELLOR_TRACE_DIALOGS"_s, u"1"_s);
        // Nor for the update check.
        env.insert(u"QUELLOR_RELEASES_URL"_s, u"http://127.0.0.1:9"_s);
        return env;
    }

    // Starts the program and waits until its hotkeys are set up.
    bool start(const QStringList& arguments = {u"--launched-at-login"_s})
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(environment());
        m_process->setStandardErrorFile(logPath(), QIODevice::Append);
        m_process->setStandardOutputFile(logPath(), QIODevice::Append);
        m_process->start(QStringLiteral(QUELLOR_TEXT_EXECUTABLE), arguments);
        if (!m_process->waitForStarted())
            return false;
        return waitUntil([this] { return log().contains(u"Hotkeys set up"_s); });
    }

    // A later start of the program, to its end.
    ProcessResult startAgain(const QStringList& arguments = {})
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(QUELLOR_TEXT_EXECUTABLE), arguments);
        process.waitForStarted();
        const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; });
        if (!ended)
            process.kill();
        process.waitForFinished();
        return {ended ? process.exitCode() : -1, process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }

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

// An editor on a file: the program the user works in. FeatherPad unless another is named
// (mousepad); both mark unsaved changes with a "*" at the start of the title.
class Editor {
public:
    explicit Editor(const QString& path, const QString& program = u"featherpad"_s)
        : m_path(path)
    {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(kDocument.toUtf8());
        file.close();
        m_process.setProgram(program);
        m_process.setArguments({m_path});
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        waitUntil([this, program] {
            m_window = xdotool({u"search"_s, u"--onlyvisible"_s, u"--class"_s, program})
                           .section(u'\n', 0, 0);
            return !m_window.isEmpty();
        });
    }
    ~Editor() { quit(); }

    const QString& window() const { return m_window; }
    bool isOpen() const { return !m_window.isEmpty(); }

    void focusAndSelectAll()
    {
        bringToFront(m_window);
        xdotool({u"key"_s, u"--clearmodifiers"_s, u"ctrl+a"_s});
    }
    void focusWithNothingSelected()
    {
        bringToFront(m_window);
        xdotool({u"key"_s, u"--clearmodifiers"_s, u"ctrl+End"_s});
    }
    // Waits until the editor shows unsaved changes (a "*" in its title),
    // then saves and answers what is on disk. Saving only then keeps the test's own keys
    // from interleaving with the synthetic paste.
    QString saveAndRead(int timeoutMs = 8000)
    {
        waitUntil(
            [this] {
                return xdotool({u"getwindowname"_s, m_window}).startsWith(u'*');
            },
            timeoutMs);
        bringToFront(m_window);
        xdotool({u"key"_s, u"--clearmodifiers"_s, u"ctrl+s"_s});
        waitUntil([this] { return readFile(m_path) != kDocument; }, 3000);
        return readFile(m_path);
    }
    void quit()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
        m_window.clear();
    }

private:
    QString m_path;
    QProcess m_process;
    QString m_window;
};

inline QString visibleAppWindow()
{
    return xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Quellor Text$"_s})
        .section(u'\n', 0, 0);
}

inline void press(const QString& chord)
{
    xdotool({u"key"_s, chord});
}

// Waits until the palette is on screen and has the keyboard focus, so typing reaches it
// and not the editor underneath.
inline bool paletteFocused()
{
    const bool focused = waitUntil([] {
        const QString window = visibleAppWindow();
        return !window.isEmpty() &&
               xdotool({u"getactivewindow"_s}) == QString::number(window.toULongLong());
    });
    // The window manager reports the new active window a moment before the server moves
    // the keyboard focus; a key sent in between still reaches the editor.
    QTest::qWait(300);
    return focused;
}

inline bool logShows(const AppInstance& app, const QString& line, int timeoutMs = 15000)
{
    return waitUntil([&] { return app.log().contains(line); }, timeoutMs);
}
