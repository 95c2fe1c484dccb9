// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/preferences_category.h"
#include "app/core/transforms/transform_definition.h"
#include "app/ui/models/palette_chain.h"
#include "app/ui/models/palette_chain_trail.h"
#include "app/ui/models/palette_transform_list.h"
#include "app/ui/models/screen_session.h"
#include "app/use_cases/accept_use_case.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class StateContainer;
class TransformResultStream;
struct PaletteRunRequest;

enum class PaletteVimMode { normal, insert };

// Everything the command palette does, without drawing: the selection, the run and its
// preview, the chain with undo and redo, accepting, dismissing, expanding, the keys and
// the controller's requests. The view renders its state and forwards keys and focus.
class PaletteController : public QObject {
    Q_OBJECT

public:
    // Asks for a transform's argument; none when the user cancelled. Cancelling the future
    // closes the prompt.
    using ArgumentPrompter =
        std::function<QFuture<std::optional<QString>>(const TransformDefinition& transform)>;

    static constexpr int kSourcePreviewLength = 80;
    static constexpr double kMinimumPreviewHeight = 80.0;
    // Room kept for the bar, the source strip, the search field and the list.
    static constexpr double kReservedHeight = 220.0;
    static constexpr int kPersistDelayMs = 400;

    explicit PaletteController(StateContainer& state, ArgumentPrompter prompter = {},
                               QObject* parent = nullptr);
    ~PaletteController() override;

    // What the view shows.
    const QList<TransformDefinition>& transforms() const;
    int pinnedCount() const;
    int selectedIndex() const { return m_selectedIndex; }
    const std::optional<TransformDefinition>& previewTransform() const
    {
        return m_previewTransform;
    }
    const std::optional<QString>& previewText() const { return m_previewText; }
    bool isRunning() const { return m_isRunning; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    // The Settings page that mends the error shown, if one does.
    const std::optional<PreferencesCategory>& errorSettingsPage() const
    {
        return m_errorSettingsPage;
    }
    // The user asked to mend the error shown in Settings.
    void openSettingsForError();
    bool autoApply() const { return m_autoApply; }
    const PaletteChain& chain() const { return m_chain; }
    // The trail and the list as the view draws them; taps go back to this controller.
    PaletteChainTrail trail();
    PaletteTransformList list();
    // The screen showing now: the palette view while the mode is palette, renewed for
    // every capture.
    const ScreenSession& screen() const { return m_screen; }
    QString capturedText() const;
    // The source strip: the first 80 characters, "..." when longer; empty when nothing.
    QString sourceStripText() const;
    bool vimModeEnabled() const;
    std::optional<PaletteVimMode> vimMode() const;
    bool searchHasFocus() const { return m_searchHasFocus; }

    bool canChain() const;
    bool canAcceptChain() const;
    bool showPreview() const;
    QString footerHint() const;
    QString searchHint() const;

    double previewHeight() const { return m_previewHeight; }
    // The height the preview gets in a palette of this height.
    double shownPreviewHeight(double availableHeight) const;
    static double largestPreviewHeight(double availableHeight);
    void onPreviewResizeDrag(double dy, double maxHeight);

    // Operations.
    void onSelect(int index);
    void accept();
    void chainResult();
    bool undoChain();
    void redoChain();
    void jumpChainTo(int cursor);
    void dismiss();
    // Escape: stops a running answer, asks once before a chain of several steps goes, and
    // otherwise closes the palette.
    void escape();
    void expandToFullWindow();
    void resetPreview();
    void pasteWhenDone();
    // The steps an Escape would throw away: those applied and a result previewed.
    int chainStepsAtStake() const;
    void restoreFocus();
    void enterInsertMode();
    void enterNormalMode();
    void moveSelection(int delta);
    void onSearchChanged(const QString& text);
    void runFromRequest(const PaletteRunRequest& request);
    // A key press the focused control did not consume; true when handled.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, bool keypad = false);
    void setSearchHasFocus(bool focused);

signals:
    // Settings should open on this page.
    void settingsRequested(PreferencesCategory page);
    // The state changed: render again.
    void changed();
    void focusSearchRequested();
    void focusNormalModeRequested();
    // The search field's own text must be emptied.
    void clearSearchFieldRequested();
    // The accept sequence ended (the text was handed over or the hand-over failed).
    void acceptFinished();
    // A fresh palette screen began (a new capture): scroll positions and the like reset.
    void screenStarted();

private:
    void startRun(int index, const TransformDefinition& transform, const QString& text);
    void launch(const TransformDefinition& transform, const QString& text,
                const std::optional<QString>& argument, bool autoApply, int index);
    void cancelRun();
    void moveChain(const std::function<void()>& move);
    void setCapturedText(const QString& text);
    void clearSearch();
    void beginScreen();
    void endScreen();
    void cancelPrompt();

    StateContainer& m_state;
    ArgumentPrompter m_prompter;
    ScreenSession m_screen;
    AcceptUseCase m_accept;
    QFuture<std::optional<QString>> m_prompt;
    bool m_accepting = false;
    PaletteChain m_chain;
    int m_selectedIndex = 0;
    std::optional<TransformDefinition> m_previewTransform;
    std::optional<QString> m_previewText;
    std::optional<QString> m_errorText;
    std::optional<PreferencesCategory> m_errorSettingsPage;
    bool m_isRunning = false;
    bool m_autoApply = false;
    // Enter came while the answer streamed: it is pasted once whole.
    bool m_pasteWhenDone = false;
    // Escape was pressed once over a chain of several steps: the next one discards it.
    bool m_discardArmed = false;
    bool m_pendingAutoApply = false;
    bool m_searchHasFocus = false;
    bool m_vimWasOn = false;
    QPointer<TransformResultStream> m_run;
    // The shown run's input and timing, handed to the full window with it.
    QString m_runInput;
    QDateTime m_runStartedAt;
    QElapsedTimer m_runClock;
    std::optional<qint64> m_runElapsedMicroseconds;
    double m_previewHeight = 160.0;
    QTimer m_persistTimer;
};
