// SPDX-License-Identifier: MIT
#include "app/services/platform/clipboard_manager.h"

#include "app/services/platform/clipboard_access.h"
#include "app/services/platform/clipboard_sequence.h"
#include "app/services/platform/desktop_notifications.h"
#include "app/services/platform/keystroke_simulator.h"
#include "app/services/platform/primary_selection.h"
#include "app/services/platform/qt_clipboard_access.h"

#include <QClipboard>
#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <atomic>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}

} // namespace

struct ClipboardManager::CaptureState {
    QString previousText;
    std::optional<qint64> baseline;
    std::shared_ptr<ClipboardManager::Snapshot> previous;
    // The clipboard holds a result of ours, not the user's: put theirs back in any case.
    bool restoreAlways = false;
    int pollsLeft = 0;
    bool done = false;
    QMetaObject::Connection changeListener;
    QPromise<QString> promise;
};

struct ClipboardManager::PendingPaste {
    QString text;
    // The user's clipboard; null where it cannot be put back.
    std::shared_ptr<ClipboardManager::Snapshot> saved;
    // The program pasting into has read the result (set from the clipboard's callback).
    std::atomic_bool fetched = false;
    // Given up on pasting: the result waits on the clipboard for the user.
    bool leftForUser = false;
    // The clipboard counter once the result was left there; when it moved, another copy
    // replaced the result.
    std::optional<qint64> ownerMark;
    QPromise<ClipboardManager::PasteOutcome> promise;

    void finish(ClipboardManager::PasteOutcome outcome)
    {
        if (promise.future().isFinished())
            return;
        promise.addResult(outcome);
        promise.finish();
    }
};

ClipboardManager::ClipboardManager(KeystrokeSimulator& simulator, ClipboardSequence* sequence,
                                   QObject* parent)
    : ClipboardManager(simulator, sequence, nullptr, nullptr, parent)
{
}

ClipboardManager::ClipboardManager(KeystrokeSimulator& simulator, ClipboardSequence* sequence,
                                   ClipboardAccess* access, PrimarySelection* selection,
                                   QObject* parent)
    : QObject(parent)
    , m_trace(qEnvironmentVariableIsSet("QUELLOR_TRACE_CAPTURE"))
    , m_simulator(simulator)
    , m_sequence(sequence)
    , m_ownAccess(access ? nullptr : std::make_unique<QtClipboardAccess>())
    , m_access(access ? *access : *m_ownAccess)
    , m_selection(selection)
{
    if (m_trace) {
        m_clock.start();
        connect(clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                m_lastChangeMs = m_clock.elapsed();
        });
    }
}

ClipboardManager::~ClipboardManager() = default;

ClipboardManager::CaptureMode ClipboardManager::captureMode() const
{
    if (!m_selection)
        return CaptureMode::copyChord;
    if (m_selection->reach() == PrimarySelection::Reach::whenFocused)
        return CaptureMode::primarySelectionWhenFocused;
    return m_alwaysCopyChord ? CaptureMode::copyChord : CaptureMode::primarySelection;
}

QString ClipboardManager::readText() const
{
    return m_access.text();
}

QFuture<QString> ClipboardManager::captureSelectedText()
{
    // The highlighted text needs no keystroke, and the clipboard stays untouched. Where it
    // may be another program's, the copy chord asks the active window for its own.
    if (captureMode() != CaptureMode::copyChord && m_selection->belongsToActiveWindow())
        return m_selection->read();
    return captureWithCopyChord();
}

QFuture<QString> ClipboardManager::captureWithCopyChord()
{
    auto state = std::make_shared<CaptureState>();
    state->promise.start();
    QFuture<QString> future = state->promise.future();
    // The user's clipboard is read whole before the copy chord replaces it.
    state->restoreAlways = m_pending != nullptr;
    usersClipboard().then(this, [this, state](const ClipboardSnapshot& previous) {
        state->previous = keep(previous);
        sendCopyChord(state);
    });
    return future;
}

QFuture<ClipboardSnapshot> ClipboardManager::usersClipboard()
{
    const std::shared_ptr<PendingPaste> paste = std::exchange(m_pending, nullptr);
    if (paste) {
        // The clipboard still holds the result; what it held before is the user's. The
        // paste is over as far as its caller is concerned.
        paste->finish(paste->leftForUser ? PasteOutcome::leftOnClipboard : PasteOutcome::pasted);
        if (paste->saved && resultStillThere(*paste))
            return QtFuture::makeReadyFuture(*paste->saved);
    }
    return m_access.snapshot();
}

std::shared_ptr<ClipboardSnapshot> ClipboardManager::keep(const ClipboardSnapshot& snapshot)
{
    // Names only: the content is the user's.
    if (!snapshot.notKept.isEmpty()) {
        qWarning().noquote() << u"[Quellor Text] The clipboard owner did not hand over these "
                                u"formats in time; they cannot be put back: "_s +
                                    snapshot.notKept.join(u", "_s);
    }
    return std::make_shared<Snapshot>(snapshot);
}

void ClipboardManager::sendCopyChord(const std::shared_ptr<CaptureState>& state)
{
    state->previousText = readText();
    state->baseline = m_sequence ? m_sequence->current() : std::nullopt;
    state->pollsLeft = (m_captureTimeoutMs + kPollIntervalMs - 1) / kPollIntervalMs;
    if (state->baseline) {
        // Most programs put the copy on the clipboard while the chord is still held; answer
        // as soon as it lands rather than at the next poll. Queued, so the counter has seen
        // the same change first.
        std::weak_ptr<CaptureState> weak = state;
        state->changeListener = connect(
            clipboard(), &QClipboard::changed, this,
            [this, weak](QClipboard::Mode mode) {
                const auto live = weak.lock();
                if (live && mode == QClipboard::Clipboard && counterMoved(*live))
                    finishCapture(live, readText(), true);
            },
            Qt::QueuedConnection);
    }
    m_simulator.simulateCopy().then([self = QPointer<ClipboardManager>(this), state] {
        if (self)
            self->waitForChange(state);
    });
}

bool ClipboardManager::counterMoved(const CaptureState& state) const
{
    const std::optional<qint64> now = m_sequence ? m_sequence->current() : std::nullopt;
    return state.baseline && now && *now != *state.baseline;
}

void ClipboardManager::finishCapture(const std::shared_ptr<CaptureState>& state,
                                     const QString& captured, bool changed)
{
    if (state->done)
        return;
    state->done = true;
    disconnect(state->changeListener);
    if (m_trace && changed && m_lastChangeMs >= 0) {
        qInfo().noquote() << QStringLiteral("[Quellor Text] capture returned %1 ms after the "
                                            "clipboard changed")
                                 .arg(m_clock.elapsed() - m_lastChangeMs);
    }
    // Nothing landed on the clipboard: it is still the user's, untouched.
    if ((changed || state->restoreAlways) && state->previous)
        m_access.restore(*state->previous);
    state->promise.addResult(captured);
    state->promise.finish();
}

void ClipboardManager::waitForChange(const std::shared_ptr<CaptureState>& state)
{
    if (state->done)
        return;
    if (state->pollsLeft-- <= 0) {
        finishCapture(state, QString(), !state->baseline || counterMoved(*state));
        return;
    }
    // Plain timers with this object as context: nothing is left pending when it goes away.
    QTimer::singleShot(kPollIntervalMs, this, [this, state] {
        if (state->done)
            return;
        if (state->baseline) {
            if (counterMoved(*state)) {
                finishCapture(state, readText(), true);
                return;
            }
        } else {
            const QString text = readText();
            if (!text.isEmpty() && text != state->previousText) {
                finishCapture(state, text, true);
                return;
            }
        }
        waitForChange(state);
    });
}

QFuture<ClipboardManager::PasteOutcome> ClipboardManager::pasteBack(const QString& text)
{
    return putOnClipboard(text, true);
}

QFuture<ClipboardManager::PasteOutcome> ClipboardManager::leaveForPaste(const QString& text)
{
    return putOnClipboard(text, false);
}

QFuture<ClipboardManager::PasteOutcome> ClipboardManager::putOnClipboard(const QString& text,
                                                                         bool send)
{
    if (text.isEmpty())
        return QtFuture::makeReadyFuture(PasteOutcome::pasted);
    auto paste = std::make_shared<PendingPaste>();
    paste->text = text;
    paste->promise.start();
    QFuture<PasteOutcome> future = paste->promise.future();

    if (m_staged && *m_staged == text) {
        // Already on the clipboard, written while our window had the focus. The user's
        // clipboard cannot be put back here (only the focused program may write it).
        m_staged.reset();
        if (const auto earlier = std::exchange(m_pending, nullptr))
            earlier->finish(PasteOutcome::pasted);
        paste->fetched = true;
        handOver(paste, send);
        return future;
    }
    m_staged.reset();
    usersClipboard().then(this, [this, paste, send](const ClipboardSnapshot& user) {
        paste->saved = keep(user);
        std::weak_ptr<PendingPaste> weak = paste;
        m_access.setText(paste->text, true, [self = QPointer<ClipboardManager>(this), weak] {
            const auto live = weak.lock();
            if (!live)
                return;
            live->fetched = true;
            // The user pasted a result left for them: their clipboard can come back.
            // Queued: the read is still being answered.
            if (self && live->leftForUser) {
                QMetaObject::invokeMethod(
                    self,
                    [self, weak] {
                        if (const auto again = weak.lock(); again && self)
                            self->fetchedLater(again);
                    },
                    Qt::QueuedConnection);
            }
        });
        handOver(paste, send);
    });
    return future;
}

void ClipboardManager::handOver(const std::shared_ptr<PendingPaste>& paste, bool send)
{
    m_pending = paste;
    if (send)
        sendPaste(paste);
    else
        leaveOnClipboard(paste);
}

void ClipboardManager::sendPaste(const std::shared_ptr<PendingPaste>& paste)
{
    QTimer::singleShot(kSettleBeforePasteMs, this, [this, paste] {
        // No context on the continuation: the simulator may answer after this object is
        // gone, and then nothing more happens.
        m_simulator.simulatePaste().then(
            [self = QPointer<ClipboardManager>(this), paste](bool sent) {
                if (self)
                    self->finishPaste(paste, sent);
            });
    });
}

void ClipboardManager::finishPaste(const std::shared_ptr<PendingPaste>& paste, bool sent)
{
    // A later capture or paste took the user's clipboard over; this one has ended.
    if (paste != m_pending)
        return;
    if (!sent) {
        leaveOnClipboard(paste);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(m_pasteRestoreDelayMs, this,
                       [this, paste, clock] { waitForFetch(paste, clock); });
}

void ClipboardManager::waitForFetch(const std::shared_ptr<PendingPaste>& paste, QElapsedTimer clock)
{
    if (paste != m_pending)
        return;
    // Slow programs fetch the result late; putting the clipboard back before that would
    // paste the old content.
    if (!paste->fetched) {
        if (clock.elapsed() < kLongestRestoreWaitMs) {
            QTimer::singleShot(kPollIntervalMs, this,
                               [this, paste, clock] { waitForFetch(paste, clock); });
        } else {
            // Never fetched: nothing was pasted, whatever the key press did.
            leaveOnClipboard(paste);
        }
        return;
    }
    putBack(paste);
    paste->finish(PasteOutcome::pasted);
}

void ClipboardManager::leaveOnClipboard(const std::shared_ptr<PendingPaste>& paste)
{
    paste->leftForUser = true;
    paste->ownerMark = m_sequence ? m_sequence->current() : std::nullopt;
    qInfo().noquote() << "[Quellor Text] The result was not pasted; it stays on the clipboard.";
    if (m_notifications) {
        std::weak_ptr<PendingPaste> weak = paste;
        const auto putBackNow = [self = QPointer<ClipboardManager>(this), weak] {
            const auto live = weak.lock();
            if (self && live && live == self->m_pending)
                self->putBack(live);
        };
        if (paste->saved)
            m_notifications->notify(kCopiedNotice, {}, kPutBackAction, putBackNow);
        else
            m_notifications->notify(kCopiedNotice);
    }
    paste->finish(PasteOutcome::leftOnClipboard);
}

void ClipboardManager::fetchedLater(const std::shared_ptr<PendingPaste>& paste)
{
    QTimer::singleShot(m_pasteRestoreDelayMs, this, [this, paste] {
        if (paste != m_pending)
            return;
        if (resultStillThere(*paste)) {
            putBack(paste);
        } else {
            // Another copy replaced the result meanwhile; that one is the user's now.
            m_pending.reset();
        }
    });
}

bool ClipboardManager::resultStillThere(const PendingPaste& paste) const
{
    if (!paste.leftForUser)
        return true;
    if (paste.ownerMark && m_sequence)
        return m_sequence->current() == paste.ownerMark;
    return readText() == paste.text;
}

void ClipboardManager::putBack(const std::shared_ptr<PendingPaste>& paste)
{
    if (m_pending == paste)
        m_pending.reset();
    if (paste->saved)
        m_access.restore(*paste->saved);
}

void ClipboardManager::stageForPaste(const QString& text)
{
    if (m_access.writesWithoutFocus() || text.isEmpty())
        return;
    m_access.setText(text, true);
    m_staged = text;
}

QFuture<void> ClipboardManager::writeText(const QString& text)
{
    if (m_staged && *m_staged == text) {
        m_staged.reset();
        return QtFuture::makeReadyFuture();
    }
    m_staged.reset();
    m_access.setText(text, false);
    return QtFuture::makeReadyFuture();
}
