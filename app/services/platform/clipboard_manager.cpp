// SPDX-License-Identifier: MIT
#include "app/services/platform/clipboard_manager.h"

#include "app/services/platform/clipboard_sequence.h"
#include "app/services/platform/keystroke_simulator.h"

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

// Qt derives this one from the image formats; copying the real formats is enough.
const QString kQtImageFormat = u"application/x-qt-image"_s;
// Clipboard managers that honour it keep our temporary results out of their history.
const QString kPasswordManagerHint = u"x-kde-passwordManagerHint"_s;
// A read this slow means the owner does not answer; further formats would block as long.
constexpr qint64 kSlowReadMs = 1000;

// The paste result: notes when the target program first fetches it, so the clipboard is
// put back only after the paste really happened.
class TrackedMimeData : public QMimeData {
public:
    explicit TrackedMimeData(std::shared_ptr<std::atomic_bool> fetched)
        : m_fetched(std::move(fetched))
    {
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (mimeType != kPasswordManagerHint)
            m_fetched->store(true);
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::shared_ptr<std::atomic_bool> m_fetched;
};

QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}

} // namespace

struct ClipboardManager::Snapshot {
    QList<std::pair<QString, QByteArray>> formats;
    bool isEmpty() const { return formats.isEmpty(); }
};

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
    : QObject(parent)
    , m_trace(qEnvironmentVariableIsSet("QUELLOR_TRACE_CAPTURE"))
    , m_simulator(simulator)
    , m_sequence(sequence)
{
    if (m_trace) {
        m_clock.start();
        connect(clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                m_lastChangeMs = m_clock.elapsed();
        });
    }
}

std::shared_ptr<ClipboardManager::Snapshot> ClipboardManager::takeSnapshot() const
{
    auto snapshot = std::make_shared<Snapshot>();
    const QMimeData* data = clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return snapshot;
    QElapsedTimer clock;
    clock.start();
    const QStringList formats = data->formats();
    if (clock.elapsed() > kSlowReadMs) {
        qWarning().noquote() << "[Quellor Text] The clipboard owner is not answering; its "
                                "content cannot be saved.";
        return snapshot;
    }
    for (const QString& format : formats) {
        if (format == kQtImageFormat)
            continue;
        clock.restart();
        QByteArray bytes = data->data(format);
        if (clock.elapsed() > kSlowReadMs) {
            qWarning().noquote() << "[Quellor Text] The clipboard owner stopped answering; "
                                    "only part of its content was saved.";
            break;
        }
        snapshot->formats.append({format, std::move(bytes)});
    }
    return snapshot;
}

void ClipboardManager::restore(const std::shared_ptr<Snapshot>& snapshot) const
{
    // An empty clipboard stays as it is now: there is nothing of the user's to put back.
    if (!snapshot || snapshot->isEmpty())
        return;
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : snapshot->formats)
        data->setData(format, bytes);
    clipboard()->setMimeData(data, QClipboard::Clipboard);
}

QString ClipboardManager::readText() const
{
    return clipboard()->text(QClipboard::Clipboard);
}

QFuture<QString> ClipboardManager::captureSelectedText()
{
    auto state = std::make_shared<CaptureState>();
    state->promise.start();
    QFuture<QString> future = state->promise.future();
    state->previous = takeSnapshot();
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
    return future;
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
    if (changed)
        restore(state->previous);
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

    const std::shared_ptr<Snapshot> saved = takeSnapshot();
    auto fetched = std::make_shared<std::atomic_bool>(false);
    auto* data = new TrackedMimeData(fetched);
    data->setText(text);
    data->setData(kPasswordManagerHint, QByteArrayLiteral("secret"));
    clipboard()->setMimeData(data, QClipboard::Clipboard);

    QTimer::singleShot(kSettleBeforePasteMs, this, [this, promise, saved, fetched] {
        // No context on the continuation: the simulator may answer after this object is
        // gone, and then nothing more happens.
        m_simulator.simulatePaste().then(
            [self = QPointer<ClipboardManager>(this), promise, saved, fetched](bool sent) {
                if (self)
                    self->finishPaste(sent, promise, saved, fetched);
            });
    });
    return future;
}

void ClipboardManager::finishPaste(bool sent, const std::shared_ptr<QPromise<void>>& promise,
                                   const std::shared_ptr<Snapshot>& saved,
                                   const std::shared_ptr<std::atomic_bool>& fetched)
{
    if (!sent) {
        qInfo().noquote() << "[Quellor Text] The result was not pasted: the target window "
                             "does not have the focus. It stays on the clipboard.";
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
    restore(saved);
    promise->finish();
}

QFuture<void> ClipboardManager::writeText(const QString& text)
{
    clipboard()->setText(text, QClipboard::Clipboard);
    return QtFuture::makeReadyFuture();
}
