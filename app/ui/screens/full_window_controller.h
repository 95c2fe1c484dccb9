// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/preferences_category.h"
#include "app/core/transforms/model_tier.h"
#include "app/core/transforms/transform_definition.h"
#include "app/ui/models/screen_session.h"
#include "app/use_cases/accept_use_case.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class FullWindowSidebar;
struct HandedOverRun;

QString formatTextStatsOfNothing();
class StateContainer;
class TransformResultStream;

// Timing of one AI run for the line under the output.
struct TransformRunStats {
    ModelTier tier = ModelTier::standard;
    bool tierLocked = false;
    std::optional<QString> model;
    QDateTime startedAt;
    std::optional<qint64> elapsedMicroseconds;

    TransformRunStats finished(qint64 microseconds) const
    {
        TransformRunStats copy = *this;
        copy.elapsedMicroseconds = microseconds;
        return copy;
    }
};

enum class TierChoice { automatic, light, standard, advanced };

struct TierMenuRow {
    TierChoice choice = TierChoice::automatic;
    QString name;
    QString detail;
    bool checked = false;
    bool detailIsError = false; // "No model configured"
    bool detailIsModel = false; // a model id, shown in a monospace face
};

// The full window without drawing: input and output, running a transform into the
// output with its timing, history, "Use as input", the tier selector and its menu.
class FullWindowController : public QObject {
    Q_OBJECT

public:
    using ArgumentPrompter =
        std::function<QFuture<std::optional<QString>>(const TransformDefinition& transform)>;

    FullWindowController(StateContainer& state, FullWindowSidebar& sidebar,
                         ArgumentPrompter prompter = {}, QObject* parent = nullptr);
    ~FullWindowController() override;

    const QString& inputText() const { return m_inputText; }
    // formatTextStats of the input, kept with it (recounting 5 MB on every render is slow).
    const QString& inputStats() const { return m_inputStats; }
    void setInputText(const QString& text);
    // Puts a text into the input pane from outside it (the view loads it and moves the
    // caret to its end).
    void replaceInputText(const QString& text);
    const QString& outputText() const { return m_outputText; }
    bool isRunning() const { return m_isRunning; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    // The Settings page that mends the error shown, if one does.
    const std::optional<PreferencesCategory>& errorSettingsPage() const
    {
        return m_errorSettingsPage;
    }
    // The user asked to mend the error shown in Settings.
    void openSettingsForError();
    const std::optional<TransformRunStats>& runStats() const { return m_runStats; }

    QFuture<void> applyTransform(const TransformDefinition& transform);
    void useOutputAsInput();
    // The screen grew from the palette, so the window the text came from is known.
    bool sourceKnown() const { return m_sourceKnown; }
    // A whole result can be pasted back over the selection it came from.
    bool canPasteBack() const;
    // Hides the window, brings the source window back and pastes the output there (only
    // copies it when auto-paste is off), as the palette's accept does.
    void pasteBack();
    // The window went away without pasting: the next showing is no trip back.
    void forgetSource();
    // The screen showing now: the full window while the mode is fullWindow.
    const ScreenSession& screen() const { return m_screen; }

    std::optional<TransformDefinition> highlightedTransform() const;
    QString tierSelectorLabel() const;
    QString tierSelectorTooltip() const;
    bool tierOverrideSet() const;
    QList<TierMenuRow> tierMenu() const;
    void chooseTier(TierChoice choice);

    // The run line and its tooltip, for now (the clock runs while a run is unfinished).
    QString runStatsLine() const;
    QString runStatsTooltip() const;

signals:
    // Settings should open on this page.
    void settingsRequested(PreferencesCategory page);
    void changed();
    // The input text was replaced from here (the view moves the caret to its end).
    void inputReplaced();
    // A fresh full-window screen began: the view resets what it keeps and places the focus.
    void screenStarted();
    // The paste back ended (the text was handed over, or left on the clipboard).
    void pasteFinished();

private:
    void beginScreen();
    void endScreen();
    void cancelPrompt();
    void cancelRun();
    void stopRunClock();
    void recordHistory(const TransformDefinition& transform, const QString& input,
                       const QString& output);
    void launch(const TransformDefinition& transform, const QString& input,
                const std::optional<QString>& argument);
    void follow(TransformResultStream* stream, const TransformDefinition& transform,
                const QString& input);
    void takeOver(HandedOverRun run);
    qint64 runMicroseconds() const;

    void replaceInput(const QString& text);
    void clearRun();

    StateContainer& m_state;
    FullWindowSidebar& m_sidebar;
    ArgumentPrompter m_prompter;
    ScreenSession m_screen;
    AcceptUseCase m_accept;
    QFuture<std::optional<QString>> m_prompt;

    QString m_inputText;
    QString m_inputStats = formatTextStatsOfNothing();
    QString m_outputText;
    bool m_isRunning = false;
    std::optional<QString> m_errorText;
    std::optional<PreferencesCategory> m_errorSettingsPage;
    std::optional<TransformRunStats> m_runStats;
    QPointer<TransformResultStream> m_run;
    QElapsedTimer m_stopwatch;
    bool m_sourceKnown = false;
    bool m_accepting = false;
};
