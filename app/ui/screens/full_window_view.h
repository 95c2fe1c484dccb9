// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>
#include <QWidget>

// Declares the widget that holds the full window's panes and lends some of its child widgets to
// callers through const accessors. The state, controller and sidebar come in by reference and stay
// as members, while the actions are only passed through the constructor. Child widgets are kept as
// pointers, so forward declarations are enough for them; the two timers are held by value and need
// their full type.
class AppActions;
class FullWindowController;
class FullWindowSidebar;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class RunStatsLine;
class SidebarListModel;
class Spinner;
class StateContainer;
class TierSelectorButton;

// The full window as drawn: app bar, sidebar, input and output panes. A thin view over
// its controller and the sidebar model.
class FullWindowView : public QWidget {
    Q_OBJECT

public:
    FullWindowView(StateContainer& state, FullWindowController& controller,
                   FullWindowSidebar& sidebar, AppActions& actions, QWidget* parent = nullptr);

    // These accessors lend plain pointers, which are good only while the view lives. Their const
    // covers the view alone: a caller can still change the widget it gets.
    QPlainTextEdit* input() const { return m_input; }
    QPlainTextEdit* output() const { return m_output; }
    QListView* list() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }
    QLabel* emptyState() const { return m_empty; }
    TierSelectorButton* tierSelector() const { return m_tier; }
    RunStatsLine* runLine() const { return m_runLine; }
    bool runClockTicking() const { return m_runClock.isActive(); }
    QLabel* outputError() const { return m_outputError; }
    QPushButton* openSettingsButton() const { return m_openSettings; }
    QPushButton* pasteBackButton() const { return m_pasteBack; }

protected:
    // Sees only the events of objects on which this view was installed as a filter; returning true
    // keeps the event from its target.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildAppBar(AppActions& actions);
    QWidget* buildSidebar();
    QWidget* buildInputPane();
    QWidget* buildOutputPane();

    void render();
    void loadInput();
    void loadInputFrom(const QString& text, qsizetype from, int generation);
    void renderSidebar();
    void renderOutput();
    void showTierMenu();
    void showPinMenu(int row, const QPoint& globalPos);
    bool pressOnPin(const QPoint& viewportPos);
    void onScreenStarted();
    void placeFocus();

    // Kept as references, so all three must outlive the view.
    StateContainer& m_state;
    FullWindowController& m_controller;
    FullWindowSidebar& m_sidebar;
    // The widget pointers are null until construction assigns them, so a handler that can run
    // earlier must not follow them.
    TierSelectorButton* m_tier = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_groupButtons = nullptr;
    QListView* m_list = nullptr;
    SidebarListModel* m_listModel = nullptr;
    QLabel* m_empty = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QLabel* m_inputStats = nullptr;
    Spinner* m_outputBusy = nullptr;
    QToolButton* m_useAsInput = nullptr;
    QToolButton* m_copy = nullptr;
    QLabel* m_outputError = nullptr;
    QPlainTextEdit* m_output = nullptr;
    QLabel* m_outputStats = nullptr;
    RunStatsLine* m_runLine = nullptr;
    QLabel* m_notice = nullptr;
    // Held by value, so it is destroyed before the QWidget base deletes the child widgets.
    QTimer m_noticeTimer;
    QPushButton* m_openSettings = nullptr;
    QPushButton* m_pasteBack = nullptr;
    QTimer m_runClock;
    bool m_rendering = false;
    bool m_focusPlaced = false;
    int m_inputGeneration = 0;
    // What the output pane holds, kept beside it so a render compares without reading it.
    QString m_outputShown;
};
