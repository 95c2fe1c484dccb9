// SPDX-License-Identifier: MIT
#include "app/ui/palette/palette_controller.h"

#include "app/core/transforms/transform_category.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/ordered_set_notifier.h"
#include "app/providers/palette_hand_over.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_list_holders.h"
#include "app/services/platform/window_service.h"
#include "app/services/transform_engine/transform_executor.h"
#include "app/services/transform_engine/transform_result_stream.h"
#include "app/ui/models/shortcut_label.h"

#include <QDebug>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Qt reports the macOS Command key as ControlModifier and the Control key there as MetaModifier;
// either one counts, so shortcuts need no platform switch.
bool hasCommand(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ControlModifier | Qt::MetaModifier);
}

// With QUELLOR_TRACE_PALETTE set, the palette logs its steps (never any text) so that
// scripts driving it can wait for each one instead of guessing how long it takes.
void trace(const char* step)
{
    // Being static, the environment is read on the first call only; setting the variable later in
    // the process has no effect.
    static const bool enabled = qEnvironmentVariableIsSet("QUELLOR_TRACE_PALETTE");
    if (enabled)
        qInfo("[Quellor Text] palette: %s", step);
}

// Keeps the bare vim letters apart from shortcuts: Ctrl+J must not move the selection. Other
// modifier bits, such as the keypad's, do not count.
bool isPlain(Qt::KeyboardModifiers modifiers)
{
    return !(modifiers &
             (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier));
}

} // namespace

// The state holders drive the controller: a change in the list, the captured text or the settings
// ends in changed(), while show, expand and run requests start the matching operation. A run goes
// from onSelect() through startRun() and launch(), its stream fills the preview, and accept() or
// chainResult() takes the result from there.
PaletteController::PaletteController(StateContainer& state, ArgumentPrompter prompter,
                                     QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_prompter(std::move(prompter))
    , m_screen(state.appModeProvider(), AppMode::palette)
    , m_accept(state)
{
    m_previewHeight = m_state.appSettingsProvider().value().palettePreviewHeight;
    m_persistTimer.setSingleShot(true);
    m_persistTimer.setInterval(kPersistDelayMs);
    connect(&m_persistTimer, &QTimer::timeout, this,
            [this] { m_state.appSettingsProvider().setPalettePreviewHeight(m_previewHeight); });
    // Remembered so that the settings handler can tell a switch of vim mode from any other
    // settings change; only a switch may move the focus.
    m_vimWasOn = vimModeEnabled();

    connect(&m_state.paletteTransformsProvider(), &StateHolder::changed, this,
            &PaletteController::changed);
    connect(&m_state.capturedTextProvider(), &StateHolder::changed, this,
            &PaletteController::changed);
    connect(&m_state.appSettingsProvider(), &StateHolder::changed, this, [this] {
        const bool on = vimModeEnabled();
        if (on != m_vimWasOn) {
            m_vimWasOn = on;
            if (on && m_searchHasFocus)
                enterNormalMode();
            else if (!on)
                emit focusSearchRequested();
        }
        emit changed();
    });
    // A new capture is a new palette screen; so is the mode turning to palette.
    connect(&m_state.paletteShowRequestProvider(), &StateHolder::changed, &m_screen,
            &ScreenSession::restart);
    connect(&m_screen, &ScreenSession::started, this, &PaletteController::beginScreen);
    connect(&m_screen, &ScreenSession::ended, this, &PaletteController::endScreen);
    connect(&m_state.paletteExpandRequestProvider(), &StateHolder::changed, this,
            &PaletteController::expandToFullWindow);
    PaletteRunRequestNotifier& runs = m_state.paletteRunRequestProvider();
    connect(&runs, &StateHolder::changed, this, [this, &runs] {
        // The holder can also change to no request, which must not be dereferenced.
        if (runs.value())
            runFromRequest(*runs.value());
    });
}

// Both can outlive a call: the open question is taken away and the stream is cut off, so neither
// reports to a controller that is gone.
PaletteController::~PaletteController()
{
    cancelPrompt();
    cancelRun();
}

// The callback captures this controller, so the trail must not be used after the controller is
// destroyed.
PaletteChainTrail PaletteController::trail()
{
    return PaletteChainTrail(
        m_chain.stepNames(), m_chain.cursor(),
        [this](qsizetype cursor) { jumpChainTo(int(cursor)); }, ShortcutLabel::accept(),
        ShortcutLabel::undo(), ShortcutLabel::redo(), !m_previewTransform.has_value());
}

PaletteTransformList PaletteController::list()
{
    return PaletteTransformList(transforms(), pinnedCount(), m_selectedIndex,
                                [this](qsizetype index) { onSelect(int(index)); });
}

const QList<TransformDefinition>& PaletteController::transforms() const
{
    return m_state.paletteTransformsProvider().value().transforms;
}

int PaletteController::pinnedCount() const
{
    return int(m_state.paletteTransformsProvider().value().pinnedCount);
}

QString PaletteController::capturedText() const
{
    return m_state.capturedTextProvider().value();
}

// A text of exactly 80 characters is shown whole; one of 81 becomes its first 80 and three dots,
// 83 in all.
QString PaletteController::sourceStripText() const
{
    const QString& text = m_state.capturedTextProvider().value();
    if (text.size() > kSourcePreviewLength)
        return text.left(kSourcePreviewLength) + u"..."_s;
    return text;
}

bool PaletteController::vimModeEnabled() const
{
    return m_state.appSettingsProvider().value().vimModeEnabled;
}

// The mode is not stored but derived from the focus: with vim on, a focused search field means
// insert and anything else means normal. To change the mode is therefore to move the focus.
std::optional<PaletteVimMode> PaletteController::vimMode() const
{
    if (!vimModeEnabled())
        return std::nullopt;
    return m_searchHasFocus ? PaletteVimMode::insert : PaletteVimMode::normal;
}

// Only a finished, error-free and non-empty result may become a step. accept(), chainResult() and
// chainStepsAtStake() all rely on this, and the first two dereference the preview on the strength
// of it.
bool PaletteController::canChain() const
{
    return m_previewTransform && !m_isRunning && !m_errorText && m_previewText &&
           !m_previewText->isEmpty();
}

// With no preview open, the captured text already holds the outcome of the chain, since
// chainResult() and moveChain() write it there.
bool PaletteController::canAcceptChain() const
{
    return !m_previewTransform && m_chain.isNotEmpty();
}

// A run that finished with an empty result shows no preview, although m_previewTransform stays set
// until the next reset.
bool PaletteController::showPreview() const
{
    return m_previewTransform &&
           (m_isRunning || m_errorText || (m_previewText && !m_previewText->isEmpty()));
}

// The order of the tests is the precedence: the discard warning hides everything else, and a paste
// the user asked for is named before an automatic one.
QString PaletteController::footerHint() const
{
    const bool hasText = m_previewText && !m_previewText->isEmpty();
    if (m_discardArmed) {
        return u"Esc again discards the chain of %1 steps · Enter to accept"_s.arg(
            chainStepsAtStake());
    }
    if (m_isRunning && m_pasteWhenDone)
        return u"Will paste when done · Esc to stop"_s;
    if (m_isRunning && m_autoApply)
        return u"Streaming result… applies automatically when done · Esc to cancel"_s;
    if (m_isRunning)
        return u"Streaming result… · Esc to cancel"_s;
    if (hasText) {
        return u"Enter to accept · Tab to chain · "_s + ShortcutLabel::undo() +
               u" to discard · Esc to cancel"_s;
    }
    return u"Esc to cancel"_s;
}

QString PaletteController::searchHint() const
{
    // With vim off the mode is empty, which compares unequal to normal, so the ordinary search
    // hint is chosen.
    return vimMode() == PaletteVimMode::normal
               ? u"Press i to search · j / k to move · Enter to apply"_s
               : u"Search transforms..."_s;
}

double PaletteController::largestPreviewHeight(double availableHeight)
{
    // A palette 600 high leaves 380 for the preview. At 250 only 30 would remain, so the minimum
    // of 80 wins, which also keeps the upper bound of the clamp below from falling under its lower
    // one.
    return std::max(kMinimumPreviewHeight, availableHeight - kReservedHeight);
}

// Limits what is shown without touching the chosen height: 160 is drawn as 130 in a palette 350
// high and is 160 again once there is room.
double PaletteController::shownPreviewHeight(double availableHeight) const
{
    return std::clamp(m_previewHeight, kMinimumPreviewHeight,
                      largestPreviewHeight(availableHeight));
}

// Dragging up gives a negative dy and a taller preview: from 160, a dy of -30 gives 190 if
// maxHeight allows it.
void PaletteController::onPreviewResizeDrag(double dy, double maxHeight)
{
    const double height = std::clamp(m_previewHeight - dy, kMinimumPreviewHeight,
                                     std::max(kMinimumPreviewHeight, maxHeight));
    if (height == m_previewHeight)
        return;
    m_previewHeight = height;
    // Each change restarts the single-shot timer, so a drag is stored once, 400 ms after its last
    // change, rather than at every step.
    m_persistTimer.start();
    emit changed();
}

void PaletteController::cancelRun()
{
    if (m_run) {
        // Disconnected before it is cancelled, so nothing the stream emits while stopping reaches
        // the handlers set in launch().
        m_run->disconnect(this);
        m_run->cancel();
        // Deletion is deferred because this also runs inside the stream's own failed and finished
        // signals, where deleting the sender at once would be unsafe.
        m_run->deleteLater();
    }
    m_run = nullptr;
}

// Stops the run and forgets its result, error and flags, but leaves the chain, the selection and
// the captured text to the caller.
void PaletteController::resetPreview()
{
    cancelRun();
    m_previewText.reset();
    m_previewTransform.reset();
    m_errorText.reset();
    m_errorSettingsPage.reset();
    m_isRunning = false;
    m_autoApply = false;
    m_pasteWhenDone = false;
    m_discardArmed = false;
    emit changed();
}

void PaletteController::restoreFocus()
{
    if (vimModeEnabled())
        enterNormalMode();
    else
        emit focusSearchRequested();
}

void PaletteController::enterInsertMode()
{
    emit focusSearchRequested();
}

void PaletteController::enterNormalMode()
{
    emit focusNormalModeRequested();
}

void PaletteController::setSearchHasFocus(bool focused)
{
    if (focused == m_searchHasFocus)
        return;
    m_searchHasFocus = focused;
    emit changed();
}

void PaletteController::moveSelection(int delta)
{
    // An empty list has to leave here: the clamp below would otherwise get an upper bound of -1.
    const int count = int(transforms().size());
    if (count == 0)
        return;
    m_selectedIndex = std::clamp(m_selectedIndex + delta, 0, count - 1);
    // The preview belongs to the row that was selected, so it goes, and a run in progress stops.
    // This happens even when the selection was already at the end of the list.
    resetPreview();
}

void PaletteController::onSearchChanged(const QString& text)
{
    m_discardArmed = false;
    m_state.searchQueryProvider().replace(text);
    // The old index referred to the list before this query, so the selection starts again at the
    // top.
    m_selectedIndex = 0;
    resetPreview();
    trace("searched");
}

// Choosing a row means different things by state: the first time it runs the transform, during
// that run it asks for a paste when done, and after a good result it accepts. A failed transform
// is run again.
void PaletteController::onSelect(int index)
{
    // Without vim mode typing belongs to the search field, so a choice made while the field lacks
    // the focus gives it back.
    if (!m_searchHasFocus && !vimModeEnabled())
        restoreFocus();
    if (index < 0 || index >= transforms().size())
        return;
    // Copied, because the list behind transforms() can be replaced while the run is being set up.
    const TransformDefinition transform = transforms().at(index);
    const QString text = capturedText();
    // With nothing captured there is no input to run on; the row is only selected.
    if (text.isEmpty()) {
        m_selectedIndex = index;
        emit changed();
        return;
    }
    const bool same = m_previewTransform && m_previewTransform->id == transform.id;
    if (same && m_isRunning) {
        pasteWhenDone();
        return;
    }
    if (same && !m_errorText && m_previewText) {
        // A finished run with nothing in it neither runs again nor accepts.
        if (!m_previewText->isEmpty())
            accept();
        return;
    }
    startRun(index, transform, text);
}

void PaletteController::startRun(int index, const TransformDefinition& transform,
                                 const QString& text)
{
    // Taken and cleared at once, then carried along by value: the answer to a prompt may come long
    // after runFromRequest() has reset the flag.
    const bool autoApply = m_pendingAutoApply;
    m_pendingAutoApply = false;
    if (!transform.requiresArgument || !m_prompter) {
        launch(transform, text, std::nullopt, autoApply, index);
        return;
    }
    // A cancelled future skips its continuation, so an earlier question can no longer launch its
    // transform or move the focus.
    cancelPrompt();
    // The answer may come after this screen ended (the palette grew into the full window,
    // or a new capture came): then it runs nothing, and nothing is pasted.
    const quint64 screen = m_screen.generation();
    m_prompt = m_prompter(transform);
    trace("argument asked");
    // With this as context the continuation runs on the controller's thread, and not at all once
    // the controller is destroyed.
    m_prompt.then(this, [this, screen, transform, text, autoApply,
                         index](const std::optional<QString>& argument) {
        if (!m_screen.isCurrent(screen))
            return;
        if (!argument) {
            trace("argument withdrawn");
            restoreFocus();
            return;
        }
        trace("argument given");
        launch(transform, text, argument, autoApply, index);
    });
}

void PaletteController::cancelPrompt()
{
    // A question already answered is left alone; only an open one is cancelled, which closes the
    // prompt.
    if (m_prompt.isValid() && !m_prompt.isFinished())
        m_prompt.cancel();
    m_prompt = {};
}

void PaletteController::launch(const TransformDefinition& transform, const QString& text,
                               const std::optional<QString>& argument, bool autoApply, int index)
{
    // At most one stream is attached at a time; the old one must go before its state is
    // overwritten below.
    cancelRun();
    // Set here and not when the question was asked, so the selection returns to this transform if
    // it moved while the prompt was open.
    m_selectedIndex = index;
    m_previewTransform = transform;
    m_previewText.reset();
    m_errorText.reset();
    m_errorSettingsPage.reset();
    m_isRunning = true;
    m_autoApply = autoApply;
    m_pasteWhenDone = false;
    m_runInput = text;
    m_runStartedAt = QDateTime::currentDateTime();
    m_runClock.start();
    m_runElapsedMicroseconds.reset();
    emit changed();
    restoreFocus();

    TransformResultStream* stream =
        m_state.transformExecutorProvider().execute(transform, text, argument);
    // The controller becomes the owner, so a stream still attached is destroyed with it.
    stream->setParent(this);
    m_run = stream;
    connect(stream, &TransformResultStream::valueReady, this, [this](const QString& value) {
        // Each value replaces the preview whole; values are not appended to one another.
        m_previewText = value;
        emit changed();
    });
    connect(stream, &TransformResultStream::failed, this, [this](const TransformError& error) {
        m_errorText = error.text();
        m_errorSettingsPage = error.settingsPage;
        m_isRunning = false;
        m_runElapsedMicroseconds = m_runClock.nsecsElapsed() / 1000;
        // This also drops the connection to finished, so a failed run never gets as far as the
        // automatic accept. Text received before the failure stays, but canChain() refuses it
        // while the error is set.
        cancelRun();
        emit changed();
        trace("run failed");
    });
    connect(stream, &TransformResultStream::finished, this, [this, stream] {
        // A report of bad input is shown, never pasted over the user's selection unasked.
        const bool badInput = stream->resultFailure().has_value();
        // Must be cleared before accept() is called below; otherwise accept() would take the run
        // as still going and merely ask for a paste when done.
        m_isRunning = false;
        // Nanoseconds to microseconds: 2,500,000 ns becomes 2,500.
        m_runElapsedMicroseconds = m_runClock.nsecsElapsed() / 1000;
        cancelRun();
        emit changed();
        trace("run ended");
        if ((m_autoApply || m_pasteWhenDone) && !badInput && !m_errorText && m_previewText &&
            !m_previewText->isEmpty())
            accept();
    });
}

void PaletteController::accept()
{
    // One hand-over at a time: a second Ctrl+Enter before the window hid pastes nothing.
    if (m_accepting)
        return;
    if (m_isRunning) {
        pasteWhenDone();
        return;
    }
    // A usable preview takes precedence and counts as one more step; without a preview the chain's
    // working text is handed over. An empty or failed preview hands over nothing.
    const bool chainingPreview = canChain();
    QString text;
    if (chainingPreview)
        text = *m_previewText;
    else if (canAcceptChain())
        text = capturedText();
    else
        return;

    // The previewed step is added to this copy only, so m_chain stays as it was until the
    // hand-over ends.
    QList<ChainStep> steps = m_chain.appliedSteps();
    if (chainingPreview)
        steps.append({m_previewTransform->id, m_previewTransform->name, capturedText(), text});
    m_accepting = true;
    trace("accepting");
    // The generation tells the continuation whether the palette still shows the screen that was
    // accepted.
    const quint64 screen = m_screen.generation();
    m_accept.accept(steps, text, AcceptUseCase::HandOver::returnToSource)
        .then(this, [this, screen] {
            m_accepting = false;
            // A screen that began meanwhile (a new capture) has its own search and chain.
            if (m_screen.isCurrent(screen)) {
                m_state.searchQueryProvider().reset();
                emit clearSearchFieldRequested();
                m_chain.clear();
                m_selectedIndex = 0;
                resetPreview();
            }
            // Emitted whichever screen is current, so a listener waiting for the end of the
            // hand-over always hears it.
            emit acceptFinished();
        });
}

void PaletteController::chainResult()
{
    if (!canChain())
        return;
    // Step and next input are copied first, because resetPreview() empties the preview and
    // setCapturedText() replaces the step's input. With "a b" captured and "A B" previewed, the
    // step records both and "A B" becomes the input of the next transform.
    const ChainStep step{m_previewTransform->id, m_previewTransform->name, capturedText(),
                         *m_previewText};
    const QString next = *m_previewText;
    m_chain.commit(step);
    m_selectedIndex = 0;
    resetPreview();
    setCapturedText(next);
    clearSearch();
    restoreFocus();
    trace("chained");
}

// Shared by undo, redo and jump. The move comes first, since the working text is then read at the
// new cursor position.
void PaletteController::moveChain(const std::function<void()>& move)
{
    move();
    m_selectedIndex = 0;
    resetPreview();
    setCapturedText(m_chain.workingText(capturedText()));
    restoreFocus();
    trace("chain moved");
}

// Undo peels off one layer at a time: an open preview goes first, and only the next call steps
// back in the chain. Returns false when there was neither.
bool PaletteController::undoChain()
{
    if (m_previewTransform) {
        resetPreview();
        return true;
    }
    if (m_chain.cursor() == 0)
        return false;
    moveChain([this] { m_chain.undo(); });
    return true;
}

void PaletteController::redoChain()
{
    // Redo waits while a preview is open, and has nothing to do when the cursor is at the end of
    // the steps.
    if (m_previewTransform || m_chain.cursor() >= m_chain.steps().size())
        return;
    moveChain([this] { m_chain.redo(); });
}

void PaletteController::jumpChainTo(int cursor)
{
    moveChain([this, cursor] { m_chain.jumpTo(cursor); });
}

// Only sets the flag; the finished handler in launch() does the accepting, provided the result is
// good and not empty.
void PaletteController::pasteWhenDone()
{
    if (m_pasteWhenDone)
        return;
    m_pasteWhenDone = true;
    emit changed();
    trace("paste when done");
}

int PaletteController::chainStepsAtStake() const
{
    // Two applied steps and a usable preview make 3. A single applied step makes 1, which escape()
    // discards without asking.
    return int(m_chain.appliedSteps().size()) + (canChain() ? 1 : 0);
}

void PaletteController::escape()
{
    // A running answer stops; the palette stays for another choice.
    if (m_isRunning) {
        // Only the run goes; the chain and the captured text survive, so another Escape is judged
        // afresh.
        resetPreview();
        restoreFocus();
        trace("run stopped");
        return;
    }
    if (chainStepsAtStake() > 1 && !m_discardArmed) {
        m_discardArmed = true;
        emit changed();
        return;
    }
    dismiss();
}

// Throws everything away without asking; the question about a longer chain is put by escape()
// before it gets here.
void PaletteController::dismiss()
{
    resetPreview();
    m_chain.clear();
    m_state.capturedTextProvider().clear();
    m_state.searchQueryProvider().reset();
    m_state.appModeProvider().replace(AppMode::fullWindow);
    m_state.windowServiceProvider().hideWindow();
}

void PaletteController::expandToFullWindow()
{
    // The full window carries on with what the palette shows: the result, or the answer
    // still streaming (its stream moves over, so it is neither asked for nor paid twice).
    PaletteHandOver handOver;
    if (showPreview()) {
        HandedOverRun run;
        run.transform = *m_previewTransform;
        run.input = m_runInput;
        run.text = m_previewText.value_or(QString());
        run.errorText = m_errorText;
        run.errorSettingsPage = m_errorSettingsPage;
        run.startedAt = m_runStartedAt;
        run.clock = m_runClock;
        run.elapsedMicroseconds = m_runElapsedMicroseconds;
        if (m_isRunning && m_run) {
            // The stream is detached from these handlers and m_run emptied before resetPreview()
            // below, which would otherwise cancel the answer being handed over.
            m_run->disconnect(this);
            run.stream = std::exchange(m_run, nullptr);
        }
        handOver.run = std::move(run);
    }
    // Done even when no preview is shown; the hand-over then carries no run.
    m_state.paletteHandOverProvider().handOver(std::move(handOver));
    resetPreview();
    // The index may point nowhere when the list is empty. It refers to the list as now searched,
    // so the transform is read before the query is reset further down.
    if (m_selectedIndex >= 0 && m_selectedIndex < transforms().size()) {
        const TransformDefinition& transform = transforms().at(m_selectedIndex);
        m_state.selectedTransformIdProvider().replace(transform.id);
        ExpandedGroupsNotifier& groups = m_state.expandedGroupsProvider();
        QStringList names = groups.value();
        const QString group = transform_category::valueName(transform.category);
        // The group is opened so that the selected transform can be seen in it, and is added only
        // if it is not open already.
        if (!names.contains(group))
            names.append(group);
        groups.setExpanded(names);
    }
    m_state.searchQueryProvider().reset();
    m_state.windowServiceProvider().showFullWindow();
    m_state.appModeProvider().replace(AppMode::fullWindow);
}

// Finds the transform by its id in the current list; an id that is not there starts nothing.
void PaletteController::runFromRequest(const PaletteRunRequest& request)
{
    const QList<TransformDefinition>& list = transforms();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id == request.transformId) {
            m_pendingAutoApply = request.skipPreview;
            onSelect(i);
            // Cleared again because onSelect() can return without reaching startRun(), and the
            // flag would then apply to the user's next choice.
            m_pendingAutoApply = false;
            return;
        }
    }
}

// The return value decides whether the key goes on: false leaves it to whoever called.
bool PaletteController::handleKey(int key, Qt::KeyboardModifiers modifiers, bool keypad)
{
    const bool vim = vimModeEnabled();
    const bool command = hasCommand(modifiers);
    const bool shift = modifiers & Qt::ShiftModifier;
    // Any other key takes back a first Escape over a chain.
    if (key != Qt::Key_Escape && m_discardArmed) {
        m_discardArmed = false;
        emit changed();
    }
    switch (key) {
    case Qt::Key_Escape:
        // In vim mode the first Escape only leaves the search field; the next one, now in normal
        // mode, reaches escape().
        if (vim && m_searchHasFocus)
            enterNormalMode();
        else
            escape();
        return true;
    case Qt::Key_J:
    case Qt::Key_K:
    case Qt::Key_I:
        // While the search field has the focus these letters are text to type, so they are not
        // taken.
        if (!vim || m_searchHasFocus || !isPlain(modifiers))
            return false;
        if (key == Qt::Key_J)
            moveSelection(1);
        else if (key == Qt::Key_K)
            moveSelection(-1);
        else
            enterInsertMode();
        return true;
    case Qt::Key_Down:
        moveSelection(1);
        return true;
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab counts as handled even with nothing to chain, so it never moves the focus out of the
        // palette.
        if (canChain())
            chainResult();
        return true;
    case Qt::Key_Y:
        if (!command)
            return false;
        redoChain();
        return true;
    case Qt::Key_Z:
        if (!command)
            return false;
        if (shift) {
            redoChain();
            return true;
        }
        // With nothing to undo the key is reported as not handled.
        return undoChain();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only the main Enter key: the keypad's is ignored.
        if (keypad)
            return false;
        // With a command modifier Enter accepts what is there, even a chain without a preview;
        // plain Enter acts on the selected row.
        if (command)
            accept();
        else
            onSelect(m_selectedIndex);
        return true;
    default:
        return false;
    }
}

// The holder's changed signal is connected to changed(), so callers need no signal of their own
// for the new text.
void PaletteController::setCapturedText(const QString& text)
{
    m_state.capturedTextProvider().replace(text);
}

// The field's text and the query behind the list are separate, and both have to be emptied to stay
// in step.
void PaletteController::clearSearch()
{
    emit clearSearchFieldRequested();
    m_state.searchQueryProvider().reset();
}

void PaletteController::beginScreen()
{
    // What a freshly made palette view starts from.
    cancelPrompt();
    // A hand-over begun on the previous screen must not block accepting on this one.
    m_accepting = false;
    m_pendingAutoApply = false;
    // Read again from the settings, so a height dragged but not yet stored is dropped.
    m_previewHeight = m_state.appSettingsProvider().value().palettePreviewHeight;
    clearSearch();
    m_chain.clear();
    m_selectedIndex = 0;
    resetPreview();
    emit screenStarted();
    restoreFocus();
}

// The captured text and the query stay as they are. m_accepting is left alone too, so a hand-over
// under way keeps blocking a second one until it ends or a new screen begins.
void PaletteController::endScreen()
{
    // Leaving the palette ends its run, its prompt and its chain; a pending height is not
    // stored.
    cancelPrompt();
    cancelRun();
    m_persistTimer.stop();
    m_previewText.reset();
    m_previewTransform.reset();
    m_errorText.reset();
    m_errorSettingsPage.reset();
    m_isRunning = false;
    m_autoApply = false;
    m_chain.clear();
    m_selectedIndex = 0;
    emit changed();
}

void PaletteController::openSettingsForError()
{
    // Not every error has a settings page; without one the request does nothing.
    if (m_errorSettingsPage)
        emit settingsRequested(*m_errorSettingsPage);
}
