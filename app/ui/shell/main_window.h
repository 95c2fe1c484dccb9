// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QStackedWidget;
class StateContainer;

// The application's one window. It shows the full-window screen or the palette as the
// mode says, and reports focus, close and resize to the controller.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(StateContainer& state, QWidget* parent = nullptr);

    // Puts the screen for that mode in place.
    void setFullWindowScreen(QWidget* screen);
    void setPaletteScreen(QWidget* screen);
    // Rejects every dialog open inside this window, the innermost first.
    void dismissDialogs();

signals:
    void focusGained();
    void closeRequested();
    void resized();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showScreenForMode();
    void replacePage(int index, QWidget* screen);

    StateContainer& m_state;
    QStackedWidget* m_pages = nullptr;
};
