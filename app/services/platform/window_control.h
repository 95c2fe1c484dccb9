// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// The one application window, as the window service moves it between its two forms.
// Geometry is in screen coordinates with y growing downward.
class WindowControl {
public:
    virtual ~WindowControl() = default;

    virtual void hide() = 0;
    // Shows the window and gives it the keyboard focus.
    virtual void showAndFocus() = 0;
    virtual bool isVisible() const = 0;
    virtual QSize size() const = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void setSize(QSize size) = 0;
    virtual void setBounds(QRect bounds) = 0;
    // Centres the window on the screen that holds the pointer (the primary one if none does).
    virtual void centerOnPointerScreen() = 0;
    // The palette's form: frameless, above other windows, off the taskbar and the switcher.
    // Otherwise an ordinary titled window.
    virtual void setPaletteForm(bool palette) = 0;
};

struct ScreenInfo {
    std::optional<QRect> visibleFrame; // the work area, without panels
    QRect frame;                       // the whole screen
};

// The screens and the pointer. Either may be unavailable (none).
class ScreenQuery {
public:
    virtual ~ScreenQuery() = default;

    virtual std::optional<QList<ScreenInfo>> screens() const = 0;
    virtual std::optional<QPoint> pointerPosition() const = 0;
};
