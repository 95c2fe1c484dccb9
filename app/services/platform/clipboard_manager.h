// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class ClipboardAccess;
class ClipboardSequence;
class DesktopNotifications;
class KeystrokeSimulator;
class PrimarySelection;
struct ClipboardSnapshot;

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
    // What the user is told when a result could not be pasted for them.
    static inline const QString kCopiedNotice = QStringLiteral("Result copied — press Ctrl+V");
    static inline const QString kPutBackAction = QStringLiteral("Put my clipboard back");

    // How a capture gets at the selection.
    enum class CaptureMode {
        copyChord,                   // a copy chord, then the clipboard (X11)
        primarySelection,            // the highlighted text, read at once (data-control)
        primarySelectionWhenFocused, // the highlighted text, once our window has the focus
    };

    // How a paste-back ended.
    enum class PasteOutcome {
        // The target fetched the result; the user's clipboard is back.
        pasted,
        // The paste could not be sent, or the target never fetched the result: it stays on
        // the clipboard for the user to paste, and the user has been told. The user's own
        // clipboard comes back once the result is pasted, or from the notification.
        leftOnClipboard,
    };

    // The sequence may be null: the capture then compares texts. Without an access the
    // clipboard is Qt's; without a primary selection the capture sends a copy chord.
    ClipboardManager(KeystrokeSimulator& simulator, ClipboardSequence* sequence,
                     QObject* parent = nullptr);
    ClipboardManager(KeystrokeSimulator& simulator, ClipboardSequence* sequence,
                     ClipboardAccess* access, PrimarySelection* selection,
                     QObject* parent = nullptr);
    ~ClipboardManager() override;

    // Where the user is told about a result left on the clipboard; null: only the log.
    void setNotifications(DesktopNotifications* notifications) { m_notifications = notifications; }

    CaptureMode captureMode() const;
    // Captures with the copy chord even where the highlighted text could be read directly,
    // wherever the clipboard can be read in the background (X11, data-control).
    void setAlwaysCopyChord(bool on) { m_alwaysCopyChord = on; }

    int captureTimeout() const { return m_captureTimeoutMs; }
    int pasteRestoreDelay() const { return m_pasteRestoreDelayMs; }

    // The selected text, or the empty text when nothing was copied in time. Never fails.
    // With primarySelectionWhenFocused, call it once our window has the focus.
    QFuture<QString> captureSelectedText();
    // Where only the focused program may write the clipboard, puts the text there now,
    // while our window still has the focus; elsewhere does nothing. The next pasteBack or
    // writeText of the same text then finds it in place.
    void stageForPaste(const QString& text);
    // Pastes the text into the focused window and then puts the clipboard back. Empty
    // text does nothing (and counts as pasted).
    QFuture<PasteOutcome> pasteBack(const QString& text);
    // For a paste that cannot be sent (the target window is gone): leaves the text on the
    // clipboard and tells the user, as pasteBack does when the paste fails.
    QFuture<PasteOutcome> leaveForPaste(const QString& text);
    // Leaves the text on the clipboard for the user to paste.
    QFuture<void> writeText(const QString& text);

private:
    struct CaptureState;
    struct PendingPaste;
    using Snapshot = ClipboardSnapshot;

    QFuture<QString> captureWithCopyChord();
    // The user's clipboard as it is now: a paste still waiting to put it back hands it
    // over (and puts nothing back itself); otherwise it is read.
    QFuture<ClipboardSnapshot> usersClipboard();
    void sendCopyChord(const std::shared_ptr<CaptureState>& state);
    static std::shared_ptr<Snapshot> keep(const ClipboardSnapshot& snapshot);
    QString readText() const;
    void waitForChange(const std::shared_ptr<CaptureState>& state);
    bool counterMoved(const CaptureState& state) const;
    void finishCapture(const std::shared_ptr<CaptureState>& state, const QString& captured,
                       bool changed);

    QFuture<PasteOutcome> putOnClipboard(const QString& text, bool send);
    // The paste becomes the pending one, then its chord is sent or it is left for the user.
    void handOver(const std::shared_ptr<PendingPaste>& paste, bool send);
    void sendPaste(const std::shared_ptr<PendingPaste>& paste);
    void finishPaste(const std::shared_ptr<PendingPaste>& paste, bool sent);
    void waitForFetch(const std::shared_ptr<PendingPaste>& paste, QElapsedTimer clock);
    void leaveOnClipboard(const std::shared_ptr<PendingPaste>& paste);
    void fetchedLater(const std::shared_ptr<PendingPaste>& paste);
    bool resultStillThere(const PendingPaste& paste) const;
    void putBack(const std::shared_ptr<PendingPaste>& paste);

    // When QUELLOR_TRACE_CAPTURE is set, each capture logs how long after the clipboard
    // changed it returned (for the benchmarks; no content is logged).
    bool m_trace = false;
    QElapsedTimer m_clock;
    qint64 m_lastChangeMs = -1;

    KeystrokeSimulator& m_simulator;
    ClipboardSequence* m_sequence;
    std::unique_ptr<ClipboardAccess> m_ownAccess;
    ClipboardAccess& m_access;
    PrimarySelection* m_selection;
    DesktopNotifications* m_notifications = nullptr;
    // The text stageForPaste put on the clipboard, until it is used or replaced.
    std::optional<QString> m_staged;
    // The last paste while the user's clipboard still waits to be put back.
    std::shared_ptr<PendingPaste> m_pending;
    bool m_alwaysCopyChord = false;
    int m_captureTimeoutMs = 1000;
    int m_pasteRestoreDelayMs = 150;
};
