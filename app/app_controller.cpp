// SPDX-License-Identifier: MIT
#include "app/app_controller.h"

#include "app/core/settings/preference_keys.h"
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/desktop_shortcut_binding.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/system_status_notifiers.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/providers/transform_list_holders.h"
#include "app/services/platform/accessibility_service.h"
#include "app/services/platform/app_actions.h"
#include "app/services/platform/clipboard_manager.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/services/platform/desktop_notifications.h"
#include "app/services/platform/hotkey_service.h"
#include "app/services/platform/startup_service.h"
#include "app/services/platform/tray_service.h"
#include "app/services/platform/window_control.h"
#include "app/services/platform/window_service.h"
#include "app/services/transform_engine/reference_file.h"
#include "app/services/transform_engine/transform_executor.h"
#include "app/services/transform_engine/transform_result_stream.h"
#include "halvark_updates/update_scheduler.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Turns what the desktop reports (hotkey presses, focus, resizes, a second start) into changes of
// the shared state and the window. initialize() sets up tray, hotkeys and menu, connects the
// reactions to state changes and queues the first-show steps. A hotkey press checks that capture
// is possible, remembers the source window, captures the text and opens the palette; a non-AI
// transform that skips its preview is pasted without it. Where capture must wait for focus,
// m_captureOnFocus and m_runAfterCapture carry the press over to the focus event. Continuations
// use the controller as context, and several check m_disposed because they can run after
// dispose().
template <typename T>
QFuture<T> ready(T value)
{
    // The promise is finished before its future is handed out, so it may die on return. An
    // unfinished promise would cancel the future when destroyed.
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// The form pruneUnknown() takes: order is lost and a repeated id counts once.
QSet<QString> idsOf(const QList<TransformDefinition>& transforms)
{
    QSet<QString> ids;
    for (const TransformDefinition& transform : transforms)
        ids.insert(transform.id);
    return ids;
}

} // namespace

// Only references to the state and the actions are kept, so both must outlive the controller.
// Nothing is registered with the desktop until initialize() runs.
AppController::AppController(StateContainer& state, AppActions& actions, Clock clock,
                             QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_actions(actions)
    , m_clock(std::move(clock))
    , m_accept(state)
{
}

// Defined here because the header only forward-declares HotkeyService and TrayService, and the
// unique_ptr members need the complete types to delete them.
AppController::~AppController() = default;

qint64 AppController::now() const
{
    // An empty clock falls back to the wall clock. The palette's opening time and both guards that
    // measure from it read this one source, so their differences stay meaningful.
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void AppController::initialize()
{
    // The futures of initTray() and initHotkey() are not awaited. m_hotkeys exists as soon as
    // initHotkey() returns, but m_tray is made only once the startup service has answered, so
    // whatever uses the tray has to check for null.
    initTray();
    initHotkey();
    initMenuChannel();
    // Comes after initHotkey(), which stores the first hotkey in m_lastHotkeySetting. Without that
    // value the first change of an unrelated setting would register the same chord again.
    installReactions();
    // After the first frame: the event loop is running by then.
    QTimer::singleShot(0, this, [this] {
        // dispose() may be called before the event loop gets to this timer.
        if (m_disposed)
            return;
        warmUpReferenceFiles();
        m_state.updateSchedulerProvider().start();
        showWindowWhenReady().then(this, [this] { emit firstShowDone(); });
    });
}

// The flag is set first, so continuations that are still pending find it when they run. The tray
// goes at once; the returned future is the hotkey service's own, or a ready one if no service was
// made.
QFuture<void> AppController::dispose()
{
    m_disposed = true;
    if (m_tray)
        m_tray->dispose();
    if (m_hotkeys)
        return m_hotkeys->dispose();
    return QtFuture::makeReadyFuture();
}

// Asks whether launch at login is supported and, only if it is, whether it is on. The pair holds
// (supported, enabled), so an unsupported desktop gives (false, false) without the second query.
// The tray is built after both answers because its constructor takes them.
QFuture<void> AppController::initTray()
{
    StartupService& startup = m_state.startupServiceProvider();
    return startup.isSupported()
        .then(this,
              [&startup](bool supported) {
                  if (!supported)
                      return ready(std::pair{false, false});
                  return startup.isEnabled().then([](bool enabled) {
                      return std::pair{true, enabled};
                  });
              })
        .unwrap()
        .then(this, [this](std::pair<bool, bool> launchAtLogin) {
            // The answers can arrive after dispose(); a tray made then would no longer be taken
            // down by it.
            if (m_disposed)
                return;
            TrayHandlers handlers;
            handlers.onOpen = [this] {
                m_state.windowServiceProvider().showFullWindow();
                m_state.appModeProvider().replace(AppMode::fullWindow);
            };
            handlers.onSettings = [this] {
                m_actions.openPreferences();
            };
            handlers.onCheckForUpdates = [this] {
                m_actions.checkForUpdates();
            };
            handlers.onDocumentation = [this] {
                m_actions.openDocumentation();
            };
            handlers.onWelcome = [this] {
                m_actions.showOnboarding();
            };
            handlers.onAbout = [this] {
                m_actions.showAbout();
            };
            handlers.onQuit = [this] {
                // The tray is disposed of but not reset: the service was given the closure that is
                // running here, and destroying it now would pull that away.
                if (m_tray)
                    m_tray->dispose();
                emit quitRequested(0);
            };
            handlers.onUpdateAvailable = [this] {
                m_actions.openChangelog();
            };
            handlers.onLaunchAtLoginChanged = [this](bool enabled) {
                // Only the holder is changed here. The reaction in installReactions() writes the
                // holder's value back to the tray entry, so the check mark follows what the holder
                // ends up with.
                m_state.startupEnabledProvider().setEnabled(enabled);
            };
            // A build that another channel updates shows no update entries at all.
            const bool showUpdateItems = m_state.updateConfigProvider().isDirect();
            m_tray = std::make_unique<TrayService>(std::move(handlers), showUpdateItems,
                                                   launchAtLogin.first, launchAtLogin.second);
            m_tray->init();
            // A release found while there was no tray was dropped by the early return in
            // relayAvailableUpdate(), so the current one is passed on now.
            relayAvailableUpdate();
        });
}

// Creates the service at once, then works in a fixed order: global hotkey, pruning of stale
// assignments, transform hotkeys, waiting for the desktop, log line. A failure at any step skips
// the remaining ones and ends in the warning, after which the returned future still finishes
// normally.
QFuture<void> AppController::initHotkey()
{
    GlobalHotkeyFacility* facility = m_state.desktopFacilitiesProvider().hotkeys;
    m_hotkeys = std::make_unique<HotkeyService>(
        *facility, [this] { onHotkey(); },
        [this](const QString& transformId) { onTransformHotkey(transformId); });
    // Connected before the first registration, so an answer given during it still reaches the
    // holder.
    connect(m_hotkeys.get(), &HotkeyService::desktopAnswersChanged, this,
            [this] { m_state.hotkeyAnswersProvider().replace(m_hotkeys->desktopAnswers()); });
    // The name is looked up in the current list at each call, so a renamed transform shows its new
    // name without registering this again. An unknown id gives an empty string.
    m_hotkeys->setTransformNames([this](const QString& transformId) {
        for (const TransformDefinition& transform : m_state.allTransformsProvider().value()) {
            if (transform.id == transformId)
                return transform.name;
        }
        return QString();
    });
    AppSettingsNotifier& settings = m_state.appSettingsProvider();
    // The outer optional says whether a setting was stored at all, the inner one whether a hotkey
    // is set. "No hotkey" is therefore a known value that later changes can be compared with.
    m_lastHotkeySetting = settings.value().hotkey;
    TransformHotkeysNotifier& assignments = m_state.transformHotkeysProvider();
    return m_hotkeys->registerHotkey(settings.value().hotkey)
        .then(this,
              [this, &assignments](bool) {
                  // Pruned before the list is registered, so no chord is grabbed for a transform
                  // that no longer exists.
                  return assignments.pruneUnknown(idsOf(m_state.allTransformsProvider().value()));
              })
        .unwrap()
        .then(this,
              [this, &assignments] {
                  // A recorder that started meanwhile keeps every chord unregistered; its
                  // end registers the list.
                  if (m_state.hotkeyRecordingActiveProvider().value())
                      return QtFuture::makeReadyFuture();
                  return m_hotkeys->registerTransformHotkeys(assignments.value());
              })
        .unwrap()
        // Only what the desktop bound counts (a portal answers after the calls).
        .then(this, [this] { return m_hotkeys->settled(); })
        .unwrap()
        .then(this, [this, &assignments] { logRegisteredHotkeys(QString(), assignments); })
        .onFailed(this,
                  [] { qWarning().noquote() << "[Quellor Text] Setting up the hotkeys failed."; });
}

// Reports what the service registered rather than what the settings ask for: with four assignments
// of which three were registered, the line ends in "3 of 4 transform hotkeys".
void AppController::logRegisteredHotkeys(const QString& when,
                                         const TransformHotkeysNotifier& assignments) const
{
    if (!m_hotkeys)
        return;
    const std::optional<KeyChord>& global = m_hotkeys->registeredHotkey();
    QString globalText = global ? describeChord(*global) : u"none"_s;
    // The desktop's own form where it differs: the keys to press there.
    for (const HotkeyOutcome& answer : m_hotkeys->desktopAnswers()) {
        // An answer that is for another hotkey, unbound, empty or worded like our own text adds
        // nothing to the line.
        if (global && answer.purposeId == HotkeyService::globalPurpose().id && answer.bound &&
            !answer.desktopTrigger.isEmpty() && answer.desktopTrigger != globalText) {
            globalText += u" (the desktop's "_s + answer.desktopTrigger + u')';
        }
    }
    // The space travels with the word: an empty `when` gives "Hotkeys set up: ", and "again" gives
    // "Hotkeys set up again: ".
    qInfo().noquote() << u"[Quellor Text] Hotkeys set up%1: %2; %3 of %4 transform hotkeys."_s
                             .arg(when.isEmpty() ? QString() : u" "_s + when)
                             .arg(globalText)
                             .arg(m_hotkeys->registeredTransformHotkeys().size())
                             .arg(assignments.value().size());
}

// Leads the menu's calls to the same actions as the matching tray entries. The desktop facilities
// must supply a menu channel, as the pointer is used directly. A method not listed here is
// answered with an error, so the caller can tell it from one that was carried out.
void AppController::initMenuChannel()
{
    MethodChannel* menu = m_state.desktopFacilitiesProvider().channels.menu;
    menu->setMethodCallHandler([this](const QString& method, const QVariant&) {
        if (method == u"openSettings")
            m_actions.openPreferences();
        else if (method == u"checkForUpdates")
            m_actions.checkForUpdates();
        else if (method == u"openDocumentation")
            m_actions.openDocumentation();
        else
            return MethodChannel::answerError(ChannelException::notImplemented(method));
        return MethodChannel::answer();
    });
}

// The reactions hold one rule together: no chord is registered while a recorder is active. Changes
// made in that time are not lost, because the end of the recording registers the current setting
// and the current list.
void AppController::installReactions()
{
    AppSettingsNotifier& settings = m_state.appSettingsProvider();
    connect(&settings, &StateHolder::changed, this, [this, &settings] {
        const std::optional<KeyChord> chord = settings.value().hotkey;
        // The signal comes for every kind of setting, so only a different chord goes on. Two
        // optionals are compared here: no hotkey before and none now also counts as unchanged.
        if (m_lastHotkeySetting && *m_lastHotkeySetting == chord)
            return;
        // Stored even when the registration below is skipped for a recorder, since the end of the
        // recording reads the setting itself.
        m_lastHotkeySetting = chord;
        if (m_hotkeys && !m_state.hotkeyRecordingActiveProvider().value())
            m_hotkeys->registerHotkey(chord);
    });
    TransformHotkeysNotifier& assignments = m_state.transformHotkeysProvider();
    connect(&assignments, &StateHolder::changed, this, [this, &assignments] {
        if (m_hotkeys && !m_state.hotkeyRecordingActiveProvider().value())
            m_hotkeys->registerTransformHotkeys(assignments.value());
    });
    AllTransformsHolder& all = m_state.allTransformsProvider();
    // When a transform is deleted, its assignment goes too. If the pruned holder then reports a
    // change, the reaction above registers the shorter list.
    connect(&all, &StateHolder::changed, this,
            [&all, &assignments] { assignments.pruneUnknown(idsOf(all.value())); });
    HotkeyRecordingNotifier& recording = m_state.hotkeyRecordingActiveProvider();
    connect(&recording, &StateHolder::changed, this, [this, &recording, &settings, &assignments] {
        if (!m_hotkeys)
            return;
        if (recording.value()) {
            // Both kinds are released, so that a chord pressed into the recorder does not run the
            // action it already has.
            m_hotkeys->unregisterHotkey();
            m_hotkeys->unregisterTransformHotkeys();
        } else {
            // The recorder is gone: its chords (perhaps new ones) are grabbed again.
            m_hotkeys->registerHotkey(settings.value().hotkey);
            // The log line waits for settled(), because the desktop may answer after the
            // registering calls have returned.
            m_hotkeys->registerTransformHotkeys(assignments.value())
                .then(this, [this] { return m_hotkeys->settled(); })
                .unwrap()
                .then(this,
                      [this, &assignments] { logRegisteredHotkeys(u"again"_s, assignments); });
        }
    });
    connect(&m_state.updateSchedulerProvider(), &UpdateScheduler::changed, this,
            &AppController::relayAvailableUpdate);
    StartupEnabledNotifier& startupEnabled = m_state.startupEnabledProvider();
    connect(&startupEnabled, &StateHolder::changed, this, [this, &startupEnabled] {
        // The holder's value is itself optional; while it is empty the check mark stays as it was.
        if (m_tray && startupEnabled.value().value)
            m_tray->setLaunchAtLoginChecked(*startupEnabled.value().value);
    });
}

// Called when the scheduler changes and once more when the tray appears, so either may come first.
// With no release the tray gets nullopt, which replaces a version it was given earlier.
void AppController::relayAvailableUpdate()
{
    if (!m_tray)
        return;
    const auto& release = m_state.updateSchedulerProvider().value();
    m_tray->setAvailableUpdate(release ? std::optional(release->version) : std::nullopt);
}

// False as long as the palette has never been shown. Opened at 10000, a press at 10349 is too
// early and one at 10350 counts.
bool AppController::paletteSettled() const
{
    return m_paletteShownAt && now() - *m_paletteShownAt >= kPaletteSettleMs;
}

// Asks anew at every press, so a permission granted in the meantime works without a restart. The
// result is passed through: on false the user has already been shown the reason, and the caller
// only has to stop.
QFuture<bool> AppController::ensureAccessibility()
{
    return m_state.accessibilityServiceProvider().isTrusted().then(this, [this](bool trusted) {
        if (!trusted) {
            qInfo().noquote() << "[Quellor Text] Capture is not possible on this desktop; "
                                 "showing what is missing.";
            m_state.accessibilityStatusProvider().refresh();
            m_actions.showAccessibilityRequired();
        }
        return trusted;
    });
}

// The source window is remembered first, while it is still the active one; the palette opens only
// after this future finishes. An empty text can mean that nothing was captured or that the capture
// is postponed, and m_captureOnFocus tells the two apart.
QFuture<QString> AppController::captureFromSourceApp()
{
    // A run still waiting from an earlier press would otherwise start on the text of this one.
    m_runAfterCapture.reset();
    return m_state.windowServiceProvider()
        .rememberSourceApp()
        .onFailed(this,
                  [] {
                      // Capture still works; only re-activation before the paste is lost.
                      qWarning().noquote() << "[Quellor Text] Could not remember the active "
                                              "window.";
                  })
        .then(this,
              [this] {
                  ClipboardManager& clipboard = m_state.clipboardManagerProvider();
                  // Decided at each press, and settled before the palette opens: openWithRun and
                  // the focus event both read this flag.
                  m_captureOnFocus = clipboard.captureMode() ==
                                     ClipboardManager::CaptureMode::primarySelectionWhenFocused;
                  if (m_captureOnFocus)
                      return ready(QString());
                  return clipboard.captureSelectedText();
              })
        .unwrap()
        .then(this, [this](const QString& text) {
            // In the postponed case this clears the holder, so the palette does not open with the
            // text of an earlier press.
            m_state.capturedTextProvider().replace(text);
            return text;
        });
}

void AppController::openPaletteOnCapture()
{
    // Our open dialogs are dismissed: the palette takes the window.
    emit dialogsDismissRequested();
    m_state.appModeProvider().replace(AppMode::palette);
    // Taken before the window is shown, so that the resizes caused by showing it fall within the
    // guard in onWindowResized().
    m_paletteShownAt = now();
    const AppSettings& settings = m_state.appSettingsProvider().value();
    // The size is kept as fractions but the window takes whole pixels: a width of 719.6 opens as
    // 720.
    m_state.windowServiceProvider().showPalette(
        settings.palettePosition,
        QSize(qRound(settings.paletteSize.width), qRound(settings.paletteSize.height)));
    // Requested last, when the mode and the window are already the palette's.
    m_state.paletteShowRequestProvider().request();
}

// A press has three possible ends: a waiting shortcut check takes it, an open palette expands, or
// the text is captured and the palette opens. When capture is not possible, nothing is opened
// here.
QFuture<void> AppController::onHotkey()
{
    if (m_shortcutBinding && m_shortcutBinding->takePress())
        return QtFuture::makeReadyFuture();
    WindowService& window = m_state.windowServiceProvider();
    if (m_state.appModeProvider().value() == AppMode::palette && window.isVisible()) {
        // A press that comes too early is dropped, not passed on: capturing now would start from
        // our own window instead of the user's.
        if (paletteSettled())
            m_state.paletteExpandRequestProvider().request();
        return QtFuture::makeReadyFuture();
    }
    return ensureAccessibility()
        .then(this,
              [this](bool trusted) {
                  if (!trusted)
                      return QtFuture::makeReadyFuture();
                  return captureFromSourceApp().then(
                      this, [this](const QString&) { openPaletteOnCapture(); });
              })
        .unwrap();
}

QFuture<void> AppController::onTransformHotkey(const QString& transformId)
{
    if (m_shortcutBinding && m_shortcutBinding->takePress())
        return QtFuture::makeReadyFuture();
    const std::optional<TransformHotkey> assignment =
        m_state.transformHotkeysProvider().assignmentFor(transformId);
    // The assignment can be gone by the time the press arrives; such a press does nothing.
    if (!assignment)
        return QtFuture::makeReadyFuture();
    return runTransformHotkey(transformId, assignment->skipPreview);
}

// Unlike a hotkey press, this accepts a transform without an assignment, and an unknown id leaves
// a warning, since the id was typed by someone who needs to learn that it is wrong.
QFuture<void> AppController::onTriggerCommand(const QString& transformId)
{
    if (m_shortcutBinding && m_shortcutBinding->takePress())
        return QtFuture::makeReadyFuture();
    const std::optional<TransformHotkey> assignment =
        m_state.transformHotkeysProvider().assignmentFor(transformId);
    const bool known = std::any_of(m_state.allTransformsProvider().value().cbegin(),
                                   m_state.allTransformsProvider().value().cend(),
                                   [&transformId](const TransformDefinition& transform) {
                                       return transform.id == transformId;
                                   });
    if (!known) {
        qWarning().noquote() << u"[Quellor Text] trigger: no transform has the id "_s + transformId;
        return QtFuture::makeReadyFuture();
    }
    // Without an assignment there is no skipPreview to read, so the preview is shown.
    return runTransformHotkey(transformId, assignment && assignment->skipPreview);
}

// Finds the transform, then picks one of three ways: the open palette runs it, it is applied and
// pasted without a window, or the palette is opened to run it. An id that is not in the list ends
// quietly.
QFuture<void> AppController::runTransformHotkey(const QString& transformId, bool skipPreview)
{
    std::optional<TransformDefinition> transform;
    for (const TransformDefinition& candidate : m_state.allTransformsProvider().value()) {
        if (candidate.id == transformId) {
            // Copied, because the steps below run later and the list may have changed by then.
            transform = candidate;
            break;
        }
    }
    if (!transform)
        return QtFuture::makeReadyFuture();
    // An open palette runs the transform on the text it already has; no new capture is made from
    // our own window.
    if (m_state.appModeProvider().value() == AppMode::palette &&
        m_state.windowServiceProvider().isVisible()) {
        m_state.paletteRunRequestProvider().request(transformId, skipPreview);
        return QtFuture::makeReadyFuture();
    }
    // The run must not start before there is text. When the capture waits for focus, the request
    // is parked in m_runAfterCapture and captureNowFocused() sends it; otherwise it goes out right
    // after the palette opens.
    auto openWithRun = [this, transformId](bool skipPreview) {
        openPaletteOnCapture();
        if (m_captureOnFocus)
            m_runAfterCapture = std::pair{transformId, skipPreview};
        else
            m_state.paletteRunRequestProvider().request(transformId, skipPreview);
    };
    return ensureAccessibility()
        .then(this,
              [this, transform, skipPreview, openWithRun](bool trusted) -> QFuture<void> {
                  if (!trusted)
                      return QtFuture::makeReadyFuture();
                  return captureFromSourceApp()
                      .then(this,
                            [this, transform, skipPreview](const QString& text) {
                                // All three are needed to go without a window: the user skips the
                                // preview, the transform is not an AI one, and there is text. A
                                // postponed capture yields an empty text, so it goes through the
                                // palette too.
                                if (skipPreview && !transform->isAi && !text.isEmpty())
                                    return applyTransformHeadless(*transform, text);
                                return ready(HeadlessOutcome::notRun);
                            })
                      .unwrap()
                      .then(this, [openWithRun, skipPreview](HeadlessOutcome outcome) {
                          // Bad input: nothing was pasted; the palette shows why, and the
                          // user's selection stays as it is.
                          if (outcome != HeadlessOutcome::pasted)
                              openWithRun(skipPreview && outcome == HeadlessOutcome::notRun);
                      });
              })
        .unwrap();
}

// Turns the stream's signals into one future. The handlers share the promise, and each path
// through them must add a result and finish it, or runTransformHotkey() would wait for good.
QFuture<AppController::HeadlessOutcome>
AppController::applyTransformHeadless(const TransformDefinition& transform, const QString& text)
{
    auto promise = std::make_shared<QPromise<HeadlessOutcome>>();
    promise->start();
    QFuture<HeadlessOutcome> future = promise->future();
    TransformResultStream* stream = m_state.transformExecutorProvider().execute(transform, text);
    // As a child of the controller, the stream is deleted with it if neither signal ever comes.
    stream->setParent(this);
    // The handlers run after this call has returned, so they keep copies of the strings and not
    // the `transform` reference.
    const QString id = transform.id;
    const QString name = transform.name;
    connect(stream, &TransformResultStream::failed, this,
            [promise, stream, id](const TransformError& error) {
                qWarning().noquote()
                    << u"Headless transform "_s + id + u" failed: "_s + error.message;
                stream->deleteLater();
                promise->addResult(HeadlessOutcome::failed);
                promise->finish();
            });
    connect(stream, &TransformResultStream::finished, this,
            [this, promise, stream, id, name, text] {
                const QString result = stream->lastValue().value_or(QString());
                // A stream can finish in the normal way and still report that the input was
                // refused, so this is checked before the result is used.
                const bool badInput = stream->resultFailure().has_value();
                stream->deleteLater();
                if (badInput) {
                    qInfo().noquote() << u"Headless transform "_s + id +
                                             u" met input it cannot transform; nothing pasted."_s;
                    promise->addResult(HeadlessOutcome::failed);
                    promise->finish();
                    return;
                }
                // An empty result would replace the selection with nothing; notRun hands the work
                // to the palette instead.
                if (result.isEmpty()) {
                    promise->addResult(HeadlessOutcome::notRun);
                    promise->finish();
                    return;
                }
                // The single step is passed on as a chain of one. The promise finishes only after
                // accept() has, so "pasted" is not reported before the hand-over is done.
                m_accept
                    .accept({ChainStep{id, name, text, result}}, result,
                            AcceptUseCase::HandOver::direct)
                    .then(this, [promise] {
                        // For scripts that wait on it, as the palette's steps (no text logged).
                        if (qEnvironmentVariableIsSet("QUELLOR_TRACE_PALETTE"))
                            qInfo("[Quellor Text] headless: pasted");
                        promise->addResult(HeadlessOutcome::pasted);
                        promise->finish();
                    });
            });
    return future;
}

// Both states can change outside the program while another window has the focus, so they are read
// again here. This is also the moment a postponed capture has been waiting for, provided the
// palette is still the current mode.
void AppController::onWindowFocusGained()
{
    m_state.accessibilityStatusProvider().refresh();
    m_state.startupEnabledProvider().refresh();
    if (m_captureOnFocus && m_state.appModeProvider().value() == AppMode::palette)
        captureNowFocused();
}

void AppController::captureNowFocused()
{
    // Cleared before the capture starts, so a second focus event in the meantime does not begin
    // another one.
    m_captureOnFocus = false;
    m_state.clipboardManagerProvider().captureSelectedText().then(
        this, [this](const QString& text) {
            if (m_disposed)
                return;
            m_state.capturedTextProvider().replace(text);
            // The text is in the holder before the run is requested. exchange() empties the parked
            // request, so it runs once and a later focus event cannot repeat it.
            if (const auto run = std::exchange(m_runAfterCapture, std::nullopt))
                m_state.paletteRunRequestProvider().request(run->first, run->second);
        });
}

// The window is only hidden; the program goes on, and the hotkeys stay registered.
void AppController::onWindowCloseRequested()
{
    // Closing the window closes what is open in it.
    emit dialogsDismissRequested();
    m_state.windowServiceProvider().hideWindow();
}

// Keeps the size the user gives the palette. Resizes in the full window, while hidden or during
// shutdown are not stored.
void AppController::onWindowResized()
{
    if (m_state.appModeProvider().value() != AppMode::palette)
        return;
    // With the palette opened at 1000, a resize at 1400 is ignored and one at 1500 is stored.
    if (!m_paletteShownAt || now() - *m_paletteShownAt < kResizeGuardMs)
        return;
    WindowService& window = m_state.windowServiceProvider();
    if (!window.isVisible() || m_disposed)
        return;
    // Read from the window at this moment, and used by openPaletteOnCapture() the next time the
    // palette opens.
    const QSize size = m_state.desktopFacilitiesProvider().window->size();
    m_state.appSettingsProvider().setPaletteSize(
        PaletteSize{double(size.width()), double(size.height())});
}

void AppController::onShowRequested()
{
    m_state.windowServiceProvider().showFullWindow();
    m_state.appModeProvider().replace(AppMode::fullWindow);
    // True only after a start by hand that left the window closed. exchange() clears it, so the
    // prompt follows the first request and not the later ones.
    if (std::exchange(m_firstShowPending, false))
        maybePromptLaunchAtLogin();
}

bool AppController::trayAvailable() const
{
    const DesktopFacilities& desktop = m_state.desktopFacilitiesProvider();
    // A desktop that offers no such check counts as having a tray; only an explicit "no" leads to
    // a start without one.
    return !desktop.trayAvailable || desktop.trayAvailable();
}

void AppController::runWithoutWindow()
{
    qInfo().noquote() << "[Quellor Text] No system tray: started without a window; starting "
                         "Quellor Text again opens it.";
    const DesktopFacilities& desktop = m_state.desktopFacilitiesProvider();
    if (desktop.runInBackground)
        desktop.runInBackground();
    PreferencesStore& store = m_state.preferencesStoreProvider();
    // One notice is enough across starts, and without a notification service there is nothing to
    // show. Asking to run in the background, above, is not limited this way and happens each time.
    if (store.value(prefs::backgroundNoticeShown) || !desktop.notifications)
        return;
    const std::optional<KeyChord>& hotkey = m_state.appSettingsProvider().value().hotkey;
    const QString notice = u"Quellor Text is running — press %1 after selecting text"_s.arg(
        describeChord(hotkey ? *hotkey : HotkeyService::defaultHotKey()));
    // The notification can be clicked after the controller is gone, so its action holds a guarded
    // pointer and also checks for shutdown.
    QPointer<AppController> self(this);
    // The preference is set only when notify() reports success, so a notice that could not be
    // shown is tried again at the next start.
    if (desktop.notifications->notify(notice, {}, u"Open Quellor Text"_s, [self] {
            if (self && !self->m_disposed)
                self->onShowRequested();
        }))
        store.set(prefs::backgroundNoticeShown, true);
}

// Decides between a quiet start and a visible one. The visible one goes in order: full window,
// welcome if it was not completed, then the launch-at-login prompt.
QFuture<void> AppController::showWindowWhenReady()
{
    return m_state.startupServiceProvider()
        .wasLaunchedAtLogin()
        .then(this,
              [this](bool atLogin) -> QFuture<void> {
                  if (m_disposed)
                      return QtFuture::makeReadyFuture();
                  // A login launch starts quietly, in the tray only. With no tray, any start
                  // does, the welcome aside: the window would cover what the user works in,
                  // and starting the program again brings it.
                  const bool tray = trayAvailable();
                  if (atLogin ||
                      (!tray && m_state.appSettingsProvider().value().hasCompletedOnboarding)) {
                      if (!tray)
                          runWithoutWindow();
                      // Only a start by hand still owes the user its first-showing steps; after a
                      // login launch, opening the window brings no prompt.
                      m_firstShowPending = !atLogin;
                      return QtFuture::makeReadyFuture();
                  }
                  m_state.windowServiceProvider().showFullWindow();
                  QFuture<void> onboarding = QtFuture::makeReadyFuture();
                  if (!m_state.appSettingsProvider().value().hasCompletedOnboarding)
                      onboarding = m_actions.showOnboarding();
                  // A welcome that fails must not end the chain, so its failure is dropped and the
                  // prompt still gets its turn.
                  return onboarding.onFailed(this, [] {})
                      .then(this, [this] { return maybePromptLaunchAtLogin(); })
                      .unwrap();
              })
        .unwrap();
}

// Checks in two stages: the conditions known here come first, and the startup service is asked for
// the current state only if they pass. The prompt appears when launch at login is supported but
// off.
QFuture<void> AppController::maybePromptLaunchAtLogin()
{
    // The welcome may close because the program is ending: ask nothing more then.
    if (m_disposed)
        return QtFuture::makeReadyFuture();
    StartupService& startup = m_state.startupServiceProvider();
    return startup.isSupported()
        .then(this,
              [this, &startup](bool supported) -> QFuture<bool> {
                  const AppSettings& settings = m_state.appSettingsProvider().value();
                  // A build without the prompt does not spend one of the two showings.
                  if (!supported || !m_actions.hasDialog(AppActions::Dialog::launchAtLoginPrompt) ||
                      settings.launchAtLoginPromptDismissed ||
                      settings.launchAtLoginPromptCount >= 2)
                      return ready(false);
                  return startup.isEnabled().then(
                      this, [this](bool enabled) { return !enabled && !m_disposed; });
              })
        .unwrap()
        .then(this,
              [this](bool eligible) -> QFuture<void> {
                  if (!eligible)
                      return QtFuture::makeReadyFuture();
                  // Counted before the dialog opens, so a showing counts even if the program ends
                  // with it on screen. The count goes from 0 to 1 to 2, and at 2 the check above
                  // refuses a third.
                  m_state.appSettingsProvider().recordLaunchAtLoginPrompt();
                  return m_actions.showLaunchAtLoginPrompt().then(
                      this, [this](std::optional<LaunchAtLoginChoice> choice) {
                          AppSettingsNotifier& settings = m_state.appSettingsProvider();
                          // Enabling also dismisses the prompt, so it does not return if the user
                          // turns the setting off later. Any other answer, or none, leaves just
                          // the raised count.
                          if (choice == LaunchAtLoginChoice::enable) {
                              m_state.startupEnabledProvider().setEnabled(true);
                              settings.dismissLaunchAtLoginPrompt();
                          } else if (choice == LaunchAtLoginChoice::dontAskAgain) {
                              settings.dismissLaunchAtLoginPrompt();
                          }
                      });
              })
        .unwrap();
}

// Several presets may share a reference file, so each path is listed once. With no files the
// warm-up is not called.
void AppController::warmUpReferenceFiles()
{
    QStringList paths;
    for (const CustomPreset& preset : m_state.customPresetsProvider().value()) {
        if (preset.referenceFile && !paths.contains(*preset.referenceFile))
            paths.append(*preset.referenceFile);
    }
    if (!paths.isEmpty())
        ::warmUpReferenceFiles(paths);
}
