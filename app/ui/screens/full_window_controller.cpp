// SPDX-License-Identifier: MIT
#include "app/ui/screens/full_window_controller.h"

#include "app/providers/app_settings_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/palette_hand_over.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_list_holders.h"
#include "app/services/transform_engine/transform_executor.h"
#include "app/services/transform_engine/transform_result_stream.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/screens/text_formats.h"
#include "halvark_core/ai/model_catalog.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// With QUELLOR_TRACE_PALETTE set, the trip back from the full window is logged too (never
// any text), so scripts driving it can wait for each step.
void trace(const char* step)
{
    // Read once and kept for the process, so setting the variable later has no effect.
    static const bool enabled = qEnvironmentVariableIsSet("QUELLOR_TRACE_PALETTE");
    if (enabled)
        qInfo("[Quellor Text] full window: %s", step);
}

// The override setting has no value for automatic; the absence of a tier stands for it. tierMenu
// and chooseTier both rely on this mapping.
std::optional<ModelTier> tierOf(TierChoice choice)
{
    switch (choice) {
    case TierChoice::automatic:
        return std::nullopt;
    case TierChoice::light:
        return ModelTier::light;
    case TierChoice::standard:
        return ModelTier::standard;
    case TierChoice::advanced:
        return ModelTier::advanced;
    }
    return std::nullopt;
}

} // namespace

// Drives the full window's state: a screen starts, a transform runs on the input, its stream fills
// the output, and changed tells the views to read again. Two guards keep late answers out: the
// screen generation, compared after a wait, and cancelRun, which disconnects the old stream.
// Sidebar, settings and model changes are passed on as changed, since tier label and menu are
// worked out on demand. State and sidebar are held by reference and must outlive the controller.
FullWindowController::FullWindowController(StateContainer& state, FullWindowSidebar& sidebar,
                                           ArgumentPrompter prompter, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_sidebar(sidebar)
    , m_prompter(std::move(prompter))
    , m_screen(state.appModeProvider(), AppMode::fullWindow)
    , m_accept(state)
{
    m_sidebar.setApplyFunction(
        [this](const TransformDefinition& transform) { return applyTransform(transform); });
    connect(&m_sidebar, &FullWindowSidebar::changed, this, &FullWindowController::changed);
    connect(&m_state.appSettingsProvider(), &StateHolder::changed, this,
            &FullWindowController::changed);
    connect(&m_state.modelConfigProvider(), &StateHolder::changed, this,
            &FullWindowController::changed);
    connect(&m_screen, &ScreenSession::started, this, &FullWindowController::beginScreen);
    connect(&m_screen, &ScreenSession::ended, this, &FullWindowController::endScreen);
}

FullWindowController::~FullWindowController()
{
    cancelPrompt();
    cancelRun();
}

QString formatTextStatsOfNothing()
{
    return formatTextStats(QString());
}

// The one place here that sets the input, so text and stats stay in step. It emits nothing;
// callers signal once their other fields are set.
void FullWindowController::replaceInput(const QString& text)
{
    m_inputText = text;
    m_inputStats = formatTextStats(m_inputText);
}

// Emits changed but not inputReplaced, unlike replaceInputText. An unchanged text ends here, so
// echoing it back causes no further signal.
void FullWindowController::setInputText(const QString& text)
{
    if (text == m_inputText)
        return;
    replaceInput(text);
    emit changed();
}

void FullWindowController::replaceInputText(const QString& text)
{
    replaceInput(text);
    emit inputReplaced();
    emit changed();
}

// The prompt goes before the run, so neither can write into the fields cleared below. Emits
// nothing: beginScreen and endScreen signal when they have finished.
void FullWindowController::clearRun()
{
    cancelPrompt();
    cancelRun();
    m_stopwatch.invalidate();
    m_outputText.clear();
    m_errorText.reset();
    m_runStats.reset();
    m_isRunning = false;
}

void FullWindowController::beginScreen()
{
    // What a freshly made screen starts from: the palette's text as the input (the chain's
    // working text when it grew from the palette), nothing in the output, an empty search.
    clearRun();
    const quint64 screen = m_screen.generation();
    replaceInput(m_state.capturedTextProvider().value());
    if (!m_inputText.isEmpty()) {
        // After the first frame, as the screen's own start does.
        QTimer::singleShot(0, this, [this, screen] {
            // The captured text is cleared only if this screen is still the current one; by then
            // another may have begun with a text of its own.
            if (m_screen.isCurrent(screen))
                m_state.capturedTextProvider().clear();
        });
    }
    m_sidebar.clearSearch();
    // Without a hand-over there is no window to paste into, so canPasteBack stays false for this
    // screen.
    m_sourceKnown = false;
    if (std::optional<PaletteHandOver> handOver = m_state.paletteHandOverProvider().take()) {
        // Grown from the palette: the window the text came from takes the result back.
        m_sourceKnown = true;
        trace("grew from the palette");
        if (handOver->run)
            takeOver(std::move(*handOver->run));
    }
    emit inputReplaced();
    emit screenStarted();
    emit changed();
}

// Continues a run begun in the palette. With a stream it is still going and is followed from here;
// without one it has ended, and is recorded if it has no error. Relies on beginScreen having
// cleared any earlier run.
void FullWindowController::takeOver(HandedOverRun run)
{
    m_state.selectedTransformIdProvider().replace(run.transform.id);
    if (run.transform.isAi) {
        const ModelPlan plan = m_state.transformExecutorProvider().planFor(run.transform);
        m_runStats = TransformRunStats{
            plan.tier, m_state.appSettingsProvider().value().modelTierOverride.has_value(),
            plan.modelId, run.startedAt, run.elapsedMicroseconds};
    }
    m_outputText = run.text;
    m_errorText = run.errorText;
    m_errorSettingsPage = run.errorSettingsPage;
    if (run.stream) {
        m_isRunning = true;
        // The copied clock keeps its starting point, so 2 s in the palette and 3 s here give 5 s.
        m_stopwatch = run.clock;
        follow(run.stream, run.transform, run.input);
    } else if (!m_errorText) {
        // It ended in the palette, where nothing is recorded before it is accepted.
        recordHistory(run.transform, run.input, m_outputText);
    }
}

void FullWindowController::endScreen()
{
    // The run stops with its clock; the texts and the way back go with the screen.
    clearRun();
    m_sourceKnown = false;
    replaceInput(QString());
    emit inputReplaced();
    emit changed();
}

void FullWindowController::cancelPrompt()
{
    // A default future is not valid and has nothing to cancel. Cancelling keeps the continuation
    // in applyTransform from running.
    if (m_prompt.isValid() && !m_prompt.isFinished())
        m_prompt.cancel();
    m_prompt = {};
}

void FullWindowController::cancelRun()
{
    if (m_run) {
        // Disconnected first, so that cancelling cannot call back into the handlers. deleteLater
        // is needed because the handlers set in follow call this from within the stream's own
        // signals.
        m_run->disconnect(this);
        m_run->cancel();
        m_run->deleteLater();
    }
    m_run = nullptr;
}

// With no argument needed, or no prompter to ask for it, the run starts at once and the returned
// future is already done. Otherwise the future ends when the prompt is answered, not when the run
// ends. Empty input starts nothing.
QFuture<void> FullWindowController::applyTransform(const TransformDefinition& transform)
{
    // Copied now, so an edit made while the prompt is open does not change what the run works on.
    const QString input = m_inputText;
    if (input.isEmpty())
        return QtFuture::makeReadyFuture();
    if (!transform.requiresArgument || !m_prompter) {
        launch(transform, input, std::nullopt);
        return QtFuture::makeReadyFuture();
    }
    cancelPrompt();
    const quint64 screen = m_screen.generation();
    m_prompt = m_prompter(transform);
    return m_prompt.then(this,
                         [this, screen, transform, input](const std::optional<QString>& argument) {
                             // Without an argument, or on a later screen, the answer is dropped.
                             if (argument && m_screen.isCurrent(screen))
                                 launch(transform, input, argument);
                         });
}

// The old run is cancelled before the output is reset, so its last value cannot land in the new
// output. changed goes out before execute, which lets the views show the empty running state
// first.
void FullWindowController::launch(const TransformDefinition& transform, const QString& input,
                                  const std::optional<QString>& argument)
{
    m_state.selectedTransformIdProvider().replace(transform.id);
    cancelRun();
    std::optional<TransformRunStats> stats;
    TransformExecutor& executor = m_state.transformExecutorProvider();
    if (transform.isAi) {
        const ModelPlan plan = executor.planFor(transform);
        m_stopwatch.start();
        stats = TransformRunStats{
            plan.tier, m_state.appSettingsProvider().value().modelTierOverride.has_value(),
            plan.modelId, QDateTime::currentDateTime(), std::nullopt};
    } else {
        m_stopwatch.invalidate();
    }
    m_outputText.clear();
    m_errorText.reset();
    m_errorSettingsPage.reset();
    m_isRunning = true;
    m_runStats = stats;
    emit changed();
    follow(executor.execute(transform, input, argument), transform, input);
}

void FullWindowController::follow(TransformResultStream* stream,
                                  const TransformDefinition& transform, const QString& input)
{
    stream->setParent(this);
    m_run = stream;
    connect(stream, &TransformResultStream::valueReady, this, [this](const QString& value) {
        // A value replaces the whole output instead of being appended.
        m_outputText = value;
        emit changed();
    });
    // The text that arrived before a failure stays shown beside the error.
    connect(stream, &TransformResultStream::failed, this, [this](const TransformError& error) {
        m_errorText = error.text();
        m_errorSettingsPage = error.settingsPage;
        m_isRunning = false;
        stopRunClock();
        // This also disconnects the finished handler, so a failed run is not recorded there.
        cancelRun();
        emit changed();
    });
    connect(stream, &TransformResultStream::finished, this, [this, transform, input] {
        m_isRunning = false;
        stopRunClock();
        cancelRun();
        emit changed();
        if (!m_errorText)
            recordHistory(transform, input, m_outputText);
    });
}

void FullWindowController::stopRunClock()
{
    if (!m_stopwatch.isValid())
        return;
    // 2 345 678 900 ns become 2 345 678 µs, the rest being cut off. Runs launched without AI have
    // no valid clock and have already returned.
    const qint64 microseconds = m_stopwatch.nsecsElapsed() / 1000;
    m_stopwatch.invalidate();
    if (m_runStats)
        m_runStats = m_runStats->finished(microseconds);
}

void FullWindowController::recordHistory(const TransformDefinition& transform, const QString& input,
                                         const QString& output)
{
    m_accept.record({ChainStep{transform.id, transform.name, input, output}});
}

void FullWindowController::useOutputAsInput()
{
    // A failed run's partial text is no result to build on.
    if (m_outputText.isEmpty() || m_errorText)
        return;
    replaceInput(m_outputText);
    m_outputText.clear();
    m_errorText.reset();
    m_errorSettingsPage.reset();
    m_runStats.reset();
    emit inputReplaced();
    emit changed();
}

std::optional<TransformDefinition> FullWindowController::highlightedTransform() const
{
    // The cursor counts while the sidebar list has focus and points at a row; otherwise the
    // selected id is looked up in the filtered list. A selection hidden by the filter gives
    // nothing, and the tier label is then plain Auto unless a tier is locked.
    const qsizetype cursor = m_sidebar.cursorIndex();
    if (m_sidebar.listHasFocus() && cursor >= 0 && cursor < m_sidebar.rows().size())
        return m_sidebar.rows().at(cursor).transform;
    const std::optional<QString>& selected = m_state.selectedTransformIdProvider().value();
    if (!selected)
        return std::nullopt;
    for (const TransformDefinition& transform : m_state.filteredTransformsProvider().value()) {
        if (transform.id == *selected)
            return transform;
    }
    return std::nullopt;
}

bool FullWindowController::tierOverrideSet() const
{
    return m_state.appSettingsProvider().value().modelTierOverride.has_value();
}

QString FullWindowController::tierSelectorLabel() const
{
    if (const auto tier = m_state.appSettingsProvider().value().modelTierOverride)
        return model_tier::label(*tier);
    const auto transform = highlightedTransform();
    if (transform && transform->isAi)
        return u"Auto · "_s + model_tier::label(transform->tier);
    return u"Auto"_s;
}

QString FullWindowController::tierSelectorTooltip() const
{
    if (const auto tier = m_state.appSettingsProvider().value().modelTierOverride) {
        return u"Model tier locked to "_s + model_tier::label(*tier) + u" for every AI transform"_s;
    }
    return u"Model tier: Auto — each transform uses its own tier"_s;
}

QList<TierMenuRow> FullWindowController::tierMenu() const
{
    const std::optional<ModelTier> current =
        m_state.appSettingsProvider().value().modelTierOverride;
    const ModelConfig& config = m_state.modelConfigProvider().value();
    QList<TierMenuRow> rows;
    for (const TierChoice choice :
         {TierChoice::automatic, TierChoice::light, TierChoice::standard, TierChoice::advanced}) {
        TierMenuRow row;
        row.choice = choice;
        const std::optional<ModelTier> tier = tierOf(choice);
        // Two empty optionals are equal, so with no override Auto is checked; with standard
        // locked, the standard row alone is.
        row.checked = tier == current;
        if (!tier) {
            row.name = u"Auto"_s;
            row.detail = u"Each transform decides"_s;
        } else {
            row.name = model_tier::label(*tier);
            std::optional<QString> model;
            // The configured model comes first, then the catalogue's default for this provider,
            // tier and group. If neither exists, the row shows the missing model as an error.
            if (const auto entry = config.activeConfig().entry(*tier))
                model = *entry;
            if (!model) {
                if (const auto fallback =
                        ModelCatalog::defaultModel(config.activeProvider, *tier, config.group))
                    model = fallback->id;
            }
            row.detail = model.value_or(u"No model configured"_s);
            row.detailIsModel = model.has_value();
            row.detailIsError = !model.has_value();
        }
        rows.append(row);
    }
    return rows;
}

void FullWindowController::chooseTier(TierChoice choice)
{
    // Auto passes an empty value, which lifts the lock. The views hear of it through the settings'
    // own signal.
    m_state.appSettingsProvider().setModelTierOverride(tierOf(choice));
}

qint64 FullWindowController::runMicroseconds() const
{
    if (!m_runStats)
        return 0;
    if (m_runStats->elapsedMicroseconds)
        return *m_runStats->elapsedMicroseconds;
    // While running, the time comes from the wall clock in whole milliseconds: 2 500 ms give 2 500
    // 000 µs. The final figure for a run that ends here comes from the stopwatch.
    return m_runStats->startedAt.msecsTo(QDateTime::currentDateTime()) * 1000;
}

QString FullWindowController::runStatsLine() const
{
    if (!m_runStats)
        return {};
    QStringList parts{formatElapsed(runMicroseconds()), model_tier::label(m_runStats->tier)};
    if (m_runStats->model)
        parts.append(*m_runStats->model);
    return parts.join(u" · "_s);
}

QString FullWindowController::runStatsTooltip() const
{
    if (!m_runStats)
        return {};
    const QString duration = formatElapsed(runMicroseconds());
    const QString first =
        m_runStats->elapsedMicroseconds
            ? u"Completed in "_s + duration + u" (start of transform to end of streaming)"_s
            : u"Running — "_s + duration + u" so far"_s;
    const QString second =
        u"Tier: "_s + model_tier::label(m_runStats->tier) +
        (m_runStats->tierLocked ? u" (locked by the tier selector)"_s : u" (auto)"_s);
    const QString third = u"Model: "_s + m_runStats->model.value_or(u"none configured"_s);
    return first + u'\n' + second + u'\n' + third;
}

bool FullWindowController::canPasteBack() const
{
    // An error or a run still going blocks the paste, as the text may be partial; m_accepting
    // blocks a second one before the first is done.
    return m_sourceKnown && !m_accepting && !m_isRunning && !m_errorText && !m_outputText.isEmpty();
}

void FullWindowController::pasteBack()
{
    if (!canPasteBack())
        return;
    // The run was recorded when it ended; the hand-over adds nothing to the history. The
    // source is taken back once: the window hides and the user is there again.
    m_accepting = true;
    // Cleared before changed goes out, so that canPasteBack is already false for listeners and for
    // a second call.
    m_sourceKnown = false;
    trace("pasting back");
    emit changed();
    m_accept.accept({}, m_outputText, AcceptUseCase::HandOver::returnToSource).then(this, [this] {
        // Reset first, so pasteFinished listeners see the paste as over. Another paste still needs
        // a new hand-over.
        m_accepting = false;
        emit changed();
        emit pasteFinished();
    });
}

void FullWindowController::forgetSource()
{
    // A repeated call signals nothing; pasting stays off until a screen begins with another
    // hand-over.
    if (!m_sourceKnown)
        return;
    m_sourceKnown = false;
    trace("source forgotten");
    emit changed();
}

void FullWindowController::openSettingsForError()
{
    if (m_errorSettingsPage)
        emit settingsRequested(*m_errorSettingsPage);
}
