// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/window_control.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

class QWidget;

// Runs a callback once, the next time the window is exposed (mapped and visible).
class ExposeWatcher : public QObject {
public:
    void watch(QWindow* window, std::function<void()> onExposed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> m_window;
    std::function<void()> m_onExposed;
};

// The window control and screen query over a top-level Qt widget and QScreen.
class WidgetWindowControl : public WindowControl, public ScreenQuery {
public:
    // Marks the native window as kept off the taskbar and pager (or not); the desktop's
    // backend supplies it, since Qt has no portable call for it.
    using SkipTaskbarHook = std::function<void(QWindow*, bool)>;

    explicit WidgetWindowControl(QWidget& window, SkipTaskbarHook skipTaskbar = {});

    void hide() override;
    void showAndFocus() override;
    bool isVisible() const override;
    QSize size() const override;
    void setMinimumSize(QSize size) override;
    void setSize(QSize size) override;
    void setBounds(QRect bounds) override;
    void centerOnPointerScreen() override;
    void setPaletteForm(bool palette) override;

    std::optional<QList<ScreenInfo>> screens() const override;
    std::optional<QPoint> pointerPosition() const override;

private:
    QWidget& m_window;
    SkipTaskbarHook m_skipTaskbar;
    bool m_paletteForm = false;
    ExposeWatcher m_exposeWatcher;
};
