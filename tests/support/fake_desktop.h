// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/chord_label.h"
#include "app/services/platform/clipboard_sequence.h"
#include "app/services/platform/desktop_notifications.h"
#include "app/services/platform/desktop_shortcuts.h"
#include "app/services/platform/global_hotkey_facility.h"
#include "app/services/platform/keystroke_simulator.h"
#include "app/services/platform/window_control.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

// Fakes for the desktop facilities, standing in for another program and the window system.

// Counts clipboard owner changes the way the X11 counter does.
class CountingClipboardSequence : public QObject, public ClipboardSequence {
public:
    // Takes the clipboard at construction, so a QGuiApplication must exist first. Passing `this`
    // as the context ends the connection when the counter is destroyed.
    CountingClipboardSequence()
    {
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
                [this](QClipboard::Mode mode) {
                    // The signal also reports the X11 primary selection, which changes when text
                    // is merely selected. Counting that would make a selection look like a copy.
                    if (mode == QClipboard::Clipboard)
                        ++m_count;
                });
    }
    // The count starts at 0 and is never nullopt, so callers learn of a change by comparing two
    // readings, not from one value.
    std::optional<qint64> current() const override { return m_count; }

private:
    qint64 m_count = 0;
};

// "Another program": a copy puts its selection on the clipboard (or nothing), a paste
// records what was on the clipboard at that moment.
class ScriptedKeystrokes : public KeystrokeSimulator {
public:
    // Left empty, a copy changes nothing on the clipboard but is still counted.
    std::function<void()> onCopy;
    // Also the result of the paste future; false keeps the text from being recorded.
    bool pasteAccepted = true;
    // False: a slow program that has not read the clipboard yet when the chord is sent.
    bool pasteReads = true;
    QStringList pastedTexts;
    int copies = 0;
    int pastes = 0;

    // `onCopy` runs inside the call, so whatever it puts on the clipboard is there before the
    // caller receives the finished future.
    QFuture<void> simulateCopy() override
    {
        ++copies;
        if (onCopy)
            onCopy();
        return QtFuture::makeReadyFuture();
    }
    QFuture<bool> simulatePaste() override
    {
        // Counted before the flags are looked at: two pastes with the second refused leave
        // `pastes` at 2 and one entry in `pastedTexts`.
        ++pastes;
        if (pasteAccepted && pasteReads)
            pastedTexts.append(QGuiApplication::clipboard()->text());
        // The result has to be added before finish(), since a finished promise takes no more. The
        // future is ready on return, without a turn of the event loop.
        QPromise<bool> promise;
        promise.start();
        promise.addResult(pasteAccepted);
        promise.finish();
        return promise.future();
    }
};

// Records the notifications shown; the last one's action can be chosen.
class RecordingNotifications : public DesktopNotifications {
public:
    QStringList summaries;
    QString actionLabel;
    std::function<void()> action;

    // The body text is dropped. Each call overwrites the label and action of the one before, while
    // summaries pile up; a test plays the user's click by calling `action`.
    bool notify(const QString& summary, const QString&, const QString& label,
                std::function<void()> onAction) override
    {
        summaries.append(summary);
        actionLabel = label;
        action = std::move(onAction);
        return true;
    }
};

// Grabs chords in a table; a chord in `taken` is refused like one another program holds.
// Answers after `delayMs` of the event loop so the order of operations is observable.
class FakeHotkeyFacility : public QObject, public GlobalHotkeyFacility {
public:
    // Read when the delayed work runs, not when the request is made, so a change made in between
    // still counts.
    QStringList taken; // chord descriptions
    // A refused registration leaves no entry, whereas a refused probe does.
    QStringList log;   // "+desc", "-desc", "?desc" (probe) in the order they happened
    int delayMs = 0;
    // Must be set before any chord is registered, probed or unregistered: calling an empty
    // std::function throws. Its text is the key for `taken`, `log` and press().
    std::function<QString(const KeyChord&)> describe;

    using GlobalHotkeyFacility::registerHotkey;
    // The name is worked out at once but the table changes only when the timer fires. Registering
    // a held name again replaces its handler.
    QFuture<void> registerHotkey(const KeyChord& chord, std::function<void()> onPressed) override
    {
        const QString name = describe(chord);
        return later([this, name, onPressed] {
            if (taken.contains(name))
                throw HotkeyRegistrationError(
                    name + QStringLiteral(" is already taken by another program"));
            log.append(QStringLiteral("+") + name);
            m_handlers.insert(name, onPressed);
        });
    }
    QFuture<void> probeHotkey(const KeyChord& chord) override
    {
        const QString name = describe(chord);
        return later([this, name] {
            log.append(QStringLiteral("?") + name);
            // A chord this table already holds passes the probe even if `taken` lists it, as it is
            // the program's own.
            if (taken.contains(name) && !m_handlers.contains(name))
                throw HotkeyRegistrationError(
                    name + QStringLiteral(" is already taken by another program"));
        });
    }
    // Removing a chord that is not held is logged too and finishes without an error.
    QFuture<void> unregisterHotkey(const KeyChord& chord) override
    {
        const QString name = describe(chord);
        return later([this, name] {
            log.append(QStringLiteral("-") + name);
            m_handlers.remove(name);
        });
    }
    QStringList registered() const { return m_handlers.keys(); }
    // Calls the handler synchronously; a name that is not registered is ignored.
    void press(const QString& name)
    {
        if (m_handlers.contains(name))
            m_handlers.value(name)();
    }

private:
    // Runs the work from a timer and reports its outcome through the future. Even with a delay of
    // 0 nothing happens until the event loop turns, so a caller that blocks without turning it
    // waits in vain.
    QFuture<void> later(std::function<void()> work)
    {
        // QPromise can't be copied; the shared pointer lets the timer's lambda hold it after this
        // function returns.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QTimer::singleShot(delayMs, this, [promise, work] {
            try {
                work();
            } catch (const HotkeyRegistrationError& error) {
                // The exception travels to whoever reads the future instead of escaping into the
                // event loop.
                promise->setException(error);
            }
            // Needed after a failure as well, or the future would never count as finished.
            promise->finish();
        });
        return promise->future();
    }

    // Sorted by name, so registered() answers in alphabetical order, not in order of registration.
    QMap<QString, std::function<void()>> m_handlers;
};

// Records what the window service asks of the window.
class RecordingWindow : public WindowControl {
public:
    QStringList calls;
    bool visible = false;
    QSize currentSize{1000, 700};
    QRect bounds;
    bool paletteForm = false;

    void hide() override { visible = false, calls.append(QStringLiteral("hide")); }
    void showAndFocus() override { visible = true, calls.append(QStringLiteral("show")); }
    bool isVisible() const override { return visible; }
    QSize size() const override { return currentSize; }
    void setMinimumSize(QSize size) override
    {
        // Only recorded: `currentSize` stays as it is even when it is below the minimum.
        calls.append(QStringLiteral("minimum %1x%2").arg(size.width()).arg(size.height()));
    }
    void setSize(QSize size) override
    {
        currentSize = size;
        calls.append(QStringLiteral("size %1x%2").arg(size.width()).arg(size.height()));
    }
    void setBounds(QRect rect) override
    {
        // Keeps size() in step with the bounds. QRect(10, 20, 300, 200) is logged as "bounds 10,20
        // 300x200".
        bounds = rect;
        currentSize = rect.size();
        calls.append(QStringLiteral("bounds %1,%2 %3x%4")
                         .arg(rect.x())
                         .arg(rect.y())
                         .arg(rect.width())
                         .arg(rect.height()));
    }
    void centerOnPointerScreen() override { calls.append(QStringLiteral("center")); }
    void setPaletteForm(bool palette) override
    {
        paletteForm = palette;
        calls.append(palette ? QStringLiteral("palette form") : QStringLiteral("full form"));
    }
};

// Both answers start as nullopt, a desktop that can't tell, which differs from an empty screen
// list.
class FixedScreens : public ScreenQuery {
public:
    std::optional<QList<ScreenInfo>> list;
    std::optional<QPoint> pointer;
    std::optional<QList<ScreenInfo>> screens() const override { return list; }
    std::optional<QPoint> pointerPosition() const override { return pointer; }
};

// A desktop's own shortcut list in memory: GNOME-like (it binds) or sway-like (lines only).
// Chords are spelt as `spell` says, "<Ctrl+Shift+,>" when it is empty.
class MemoryDesktopShortcuts : public DesktopShortcuts {
public:
    bool writable = true;
    // When set, bind() returns this text as its error and changes nothing.
    std::optional<QString> refusal;
    QList<std::pair<QString, QString>> entries;
    // Counts attempts, refused ones included.
    int binds = 0;

    QString place() const override
    {
        return writable ? QStringLiteral("in GNOME's keyboard shortcuts")
                        : QStringLiteral("by your sway config");
    }
    std::function<QString(const KeyChord&)> spell;

    QString chordText(const KeyChord& chord) const override
    {
        return spell ? spell(chord)
                     : QStringLiteral("<") + describeChord(chord) + QStringLiteral(">");
    }
    // nullopt means success; a string is the reason for the refusal.
    std::optional<QString> bind(const QList<DesktopShortcut>& shortcuts) override
    {
        ++binds;
        if (!writable)
            return QStringLiteral("sway binds keys only in its config");
        if (refusal)
            return refusal;
        // Reached only after both refusals are ruled out, so a failed bind keeps the old entries.
        // A successful one replaces the whole list rather than adding to it.
        entries.clear();
        for (const DesktopShortcut& shortcut : shortcuts)
            entries.append({shortcut.id, chordText(shortcut.chord)});
        return std::nullopt;
    }
    std::optional<QString> unbind() override
    {
        entries.clear();
        return std::nullopt;
    }
    QList<std::pair<QString, QString>> bound() const override { return entries; }
    bool canBind() const override { return writable; }
    // Works whether or not the list is writable. A chord spelt "<Ctrl+K>" with arguments "a" and
    // "b" becomes "bindsym <Ctrl+K> exec q a b".
    QStringList configLines(const QList<DesktopShortcut>& shortcuts) const override
    {
        QStringList lines;
        for (const DesktopShortcut& shortcut : shortcuts)
            lines.append(QStringLiteral("bindsym ") + chordText(shortcut.chord) + u" exec q " +
                         shortcut.arguments.join(u' '));
        return lines;
    }
};
