// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <atomic>
#include <memory>

class ClipboardSequence;
class KeystrokeSimulator;
class QMimeData;

// Copies the selection out of the program the user works in and pastes results back,
// leaving the user's clipboard as it was, in every format it held.
class ClipboardManager : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollIntervalMs = 20;
    static constexpr int kSettleBeforePasteMs = 50;
    // After the paste request the target must fetch the result before the clipboard is
    // put back; slow programs get this long at most.
    static constexpr int kLongestRestoreWaitMs = 1500;

    // The sequence may be null: the capture then compares texts.
    ClipboardManager(KeystrokeSimulator& simulator, ClipboardSequence* sequence,
                     QObject* parent = nullptr);

    int captureTimeout() const { return m_captureTimeoutMs; }
    int pasteRestoreDelay() const { return m_pasteRestoreDelayMs; }

    // The selected text, or the empty text when nothing was copied in time. Never fails.
    QFuture<QString> captureSelectedText();
    // Pastes the text into the focused window and then puts the clipboard back. Empty
    // text does nothing. When the paste cannot be sent the text stays on the clipboard.
    QFuture<void> pasteBack(const QString& text);
    // Leaves the text on the clipboard for the user to paste.
    QFuture<void> writeText(const QString& text);

private:
    struct Snapshot;
    struct CaptureState;

    std::shared_ptr<Snapshot> takeSnapshot() const;
    void restore(const std::shared_ptr<Snapshot>& snapshot) const;
    QString readText() const;
    void waitForChange(const std::shared_ptr<CaptureState>& state);
    bool counterMoved(const CaptureState& state) const;
    void finishPaste(bool sent, const std::shared_ptr<QPromise<void>>& promise,
                     const std::shared_ptr<Snapshot>& saved,
                     const std::shared_ptr<std::atomic_bool>& fetched);
    void restoreAfterPaste(const std::shared_ptr<QPromise<void>>& promise,
                           const std::shared_ptr<Snapshot>& saved,
                           const std::shared_ptr<std::atomic_bool>& fetched, QElapsedTimer clock);
    void finishCapture(const std::shared_ptr<CaptureState>& state, const QString& captured,
                       bool changed);

    // When QUELLOR_TRACE_CAPTURE is set, each capture logs how long after the clipboard
    // changed it returned (for the benchmarks; no content is logged).
    bool m_trace = false;
    QElapsedTimer m_clock;
    qint64 m_lastChangeMs = -1;

    KeystrokeSimulator& m_simulator;
    ClipboardSequence* m_sequence;
    int m_captureTimeoutMs = 1000;
    int m_pasteRestoreDelayMs = 150;
};
