// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/key_chord.h"
#include "app/use_cases/accept_use_case.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppActions;
class DesktopShortcutBinding;
class HotkeyService;
class StateContainer;
class TrayService;
class TransformHotkeysNotifier;
struct TransformDefinition;

// The long-lived controller behind the window: decides what a hotkey press does, moves
// the window between palette and full window, keeps the hotkeys and the tray in step with
// the settings, and runs the first-show steps.
class AppController : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<qint64()>; // milliseconds

    // A press while the palette is this fresh is ignored rather than expanding it.
    static constexpr qint64 kPaletteSettleMs = 350;
    // Resizes this soon after opening are the palette's own, not the user's.
    static constexpr qint64 kResizeGuardMs = 500;

    AppController(StateContainer& state, AppActions& actions, Clock clock = {},
                  QObject* parent = nullptr);
    ~AppController() override;

    // Installs the tray, the hotkeys and the menu channel; the first-show steps follow
    // once the event loop runs.
    void initialize();
    QFuture<void> dispose();

    // What the desktop reports.
    QFuture<void> onHotkey();
    QFuture<void> onTransformHotkey(const QString& transformId);
    // `trigger --transform ID`: the transform's hotkey, also for a transform that has no
    // hotkey assigned (it then opens the palette with the transform started).
    QFuture<void> onTriggerCommand(const QString& transformId);
    void onWindowFocusGained();
    void onWindowCloseRequested();
    void onWindowResized();
    // The second start of the program asked this one to show itself.
    void onShowRequested();

    // Where the desktop's own shortcuts carry the hotkeys: a press there first answers a
    // waiting "press it now" check.
    void setShortcutBinding(DesktopShortcutBinding* binding) { m_shortcutBinding = binding; }

    HotkeyService* hotkeyService() const { return m_hotkeys.get(); }
    TrayService* tray() const { return m_tray.get(); }

signals:
    // The quit entry was chosen: the process should end with this status.
    void quitRequested(int status);
    // Completes the start-up steps that run after the first frame (for tests and logs).
    void firstShowDone();
    // The palette is about to take the window: the dialogs open in it must close. Windows
    // that are not the program's own (the host's About box) stay.
    void dialogsDismissRequested();

private:
    QFuture<void> initTray();
    QFuture<void> initHotkey();
    void initMenuChannel();
    void installReactions();
    void relayAvailableUpdate();
    QFuture<void> showWindowWhenReady();
    QFuture<void> maybePromptLaunchAtLogin();
    bool trayAvailable() const;
    // No tray holds the program: asks the desktop to let it run without a window and, the
    // first time only, says that it runs and how to reach it.
    void runWithoutWindow();
    void warmUpReferenceFiles();
    // "Hotkeys set up: Ctrl+Shift+,; 1 of 1 transform hotkeys." (with `when` after "up").
    void logRegisteredHotkeys(const QString& when,
                              const TransformHotkeysNotifier& assignments) const;

    bool paletteSettled() const;
    QFuture<bool> ensureAccessibility();
    QFuture<QString> captureFromSourceApp();
    void openPaletteOnCapture();
    void captureNowFocused();
    QFuture<void> runTransformHotkey(const QString& transformId, bool skipPreview);
    // notRun: nothing to paste (an empty result), so the palette runs it as asked;
    // failed: the transform refused the input or failed, and the palette shows why.
    enum class HeadlessOutcome { pasted, notRun, failed };
    QFuture<HeadlessOutcome> applyTransformHeadless(const TransformDefinition& transform,
                                                    const QString& text);
    qint64 now() const;

    StateContainer& m_state;
    AppActions& m_actions;
    Clock m_clock;
    std::unique_ptr<HotkeyService> m_hotkeys;
    std::unique_ptr<TrayService> m_tray;
    std::optional<qint64> m_paletteShownAt;
    std::optional<std::optional<KeyChord>> m_lastHotkeySetting;
    AcceptUseCase m_accept;
    // Where the desktop hands the highlighted text only to the focused program, the
    // palette opens first and the capture follows once it has the focus; a transform's
    // run request waits for it.
    bool m_captureOnFocus = false;
    std::optional<std::pair<QString, bool>> m_runAfterCapture;
    bool m_disposed = false;
    // A start with no tray left the window closed: the first time the user asks for it,
    // the steps of a first showing run.
    bool m_firstShowPending = false;
    DesktopShortcutBinding* m_shortcutBinding = nullptr;
};
