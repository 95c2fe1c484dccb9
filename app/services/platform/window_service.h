// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/palette_position.h"

#include <QFuture>
#include <QObject>
#include <QPoint>
#include <QSize>

#include <optional>

class MethodChannel;
class ScreenQuery;
class WindowControl;

// Switches the one window between the floating palette and the full window, places the
// palette, and asks the host to remember and re-activate the program the user works in.
class WindowService : public QObject {
    Q_OBJECT

public:
    static constexpr QSize kFullWindowSize{1000, 700};
    static constexpr QSize kMinimumWindowSize{420, 320};

    WindowService(WindowControl& window, ScreenQuery& screens, MethodChannel& appChannel,
                  QObject* parent = nullptr);

    void showPalette(PalettePosition position, QSize size);
    void showFullWindow();
    void hideWindow();
    // Shows the window in the form it has and gives it the focus.
    void bringToFront();
    // Hides the window and re-activates the remembered program; fails with the channel's
    // error.
    QFuture<void> hideForPaste();
    // Remembers the program that has the focus now; called before every capture.
    QFuture<void> rememberSourceApp();
    bool isVisible() const;
    bool isPaletteLayout() const { return m_isPaletteLayout; }

signals:
    void layoutChanged();

private:
    std::optional<QPoint> paletteOrigin(PalettePosition position, QSize size) const;

    WindowControl& m_window;
    ScreenQuery& m_screens;
    MethodChannel& m_appChannel;
    bool m_isPaletteLayout = false;
};
