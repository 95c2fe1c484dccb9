// SPDX-License-Identifier: MIT
#include "app/services/platform/clipboard_manager.h"

#include "app/services/platform/clipboard_access.h"
#include "app/services/platform/clipboard_sequence.h"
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
    int pollsLeft = 0;
    bool done = false;
    QMetaObject::Connection changeListener;
    QPromise<QString> promise;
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
    m_access.snapshot().then(this, [this, state](const ClipboardSnapshot& previous) {
        state->previous = keep(previous);
        sendCopyChord(state);
    });
    return future;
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
    if (changed && state->previous)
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

QFuture<void> ClipboardManager::pasteBack(const QString& text)
{
    if (text.isEmpty())
        return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();

    auto fetched = std::make_shared<std::atomic_bool>(false);
    if (m_staged && *m_staged == text) {
        // Already on the clipboard, written while our window had the focus. The user's
        // clipboard cannot be put back here (only the focused program may write it).
        m_staged.reset();
        fetched->store(true);
        sendPaste(promise, nullptr, fetched);
        return future;
    }
    m_staged.reset();
    m_access.snapshot().then(this, [this, text, promise, fetched](const ClipboardSnapshot& user) {
        auto saved = keep(user);
        m_access.setText(text, true, [fetched] { fetched->store(true); });
        sendPaste(promise, saved, fetched);
    });
    return future;
}

void ClipboardManager::sendPaste(const std::shared_ptr<QPromise<void>>& promise,
                                 const std::shared_ptr<Snapshot>& saved,
                                 const std::shared_ptr<std::atomic_bool>& fetched)
{
    QTimer::singleShot(kSettleBeforePasteMs, this, [this, promise, saved, fetched] {
        // No context on the continuation: the simulator may answer after this object is
        // gone, and then nothing more happens.
        m_simulator.simulatePaste().then(
            [self = QPointer<ClipboardManager>(this), promise, saved, fetched](bool sent) {
                if (self)
                    self->finishPaste(sent, promise, saved, fetched);
            });
    });
}

void ClipboardManager::finishPaste(bool sent, const std::shared_ptr<QPromise<void>>& promise,
                                   const std::shared_ptr<Snapshot>& saved,
                                   const std::shared_ptr<std::atomic_bool>& fetched)
{
    if (!sent) {
        qInfo().noquote() << "[Quellor Text] The result was not pasted; it stays on the "
                             "clipboard.";
        promise->finish();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(m_pasteRestoreDelayMs, this, [this, promise, saved, fetched, clock] {
        restoreAfterPaste(promise, saved, fetched, clock);
    });
}

void ClipboardManager::restoreAfterPaste(const std::shared_ptr<QPromise<void>>& promise,
                                         const std::shared_ptr<Snapshot>& saved,
                                         const std::shared_ptr<std::atomic_bool>& fetched,
                                         QElapsedTimer clock)
{
    // Slow programs fetch the result late; putting the clipboard back before that would
    // paste the old content.
    if (!fetched->load() && clock.elapsed() < kLongestRestoreWaitMs) {
        QTimer::singleShot(kPollIntervalMs, this, [this, promise, saved, fetched, clock] {
            restoreAfterPaste(promise, saved, fetched, clock);
        });
        return;
    }
    if (saved)
        m_access.restore(*saved);
    promise->finish();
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
