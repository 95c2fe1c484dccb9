// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>
#include <QWidget>

class AppActions;
class FullWindowController;
class FullWindowSidebar;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class StateContainer;

// The full window as drawn: app bar, sidebar, input and output panes. A thin view over
// its controller and the sidebar model.
class FullWindowView : public QWidget {
    Q_OBJECT

public:
    FullWindowView(StateContainer& state, FullWindowController& controller,
                   FullWindowSidebar& sidebar, AppActions& actions, QWidget* parent = nullptr);

    QPlainTextEdit* input() const { return m_input; }
    QPlainTextEdit* output() const { return m_output; }
    QLabel* outputError() const { return m_outputError; }
    QListWidget* list() const { return m_list; }
    QToolButton* tierSelector() const { return m_tier; }
    QLabel* runLine() const { return m_runLine; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void loadInput();
    void loadInputFrom(const QString& text, qsizetype from, int generation);
    void renderSidebar();
    void renderOutput();
    void showTierMenu();

    StateContainer& m_state;
    FullWindowController& m_controller;
    FullWindowSidebar& m_sidebar;
    QToolButton* m_tier = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_groupButtons = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QLabel* m_inputStats = nullptr;
    QLabel* m_outputBusy = nullptr;
    QToolButton* m_useAsInput = nullptr;
    QToolButton* m_copy = nullptr;
    QLabel* m_outputError = nullptr;
    QPlainTextEdit* m_output = nullptr;
    QLabel* m_outputStats = nullptr;
    QLabel* m_runLine = nullptr;
    QLabel* m_notice = nullptr;
    QPushButton* m_openSettings = nullptr;
    QTimer m_runClock;
    bool m_rendering = false;
    int m_inputGeneration = 0;
};
