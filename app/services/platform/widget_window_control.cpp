// SPDX-License-Identifier: MIT
#include "app/services/platform/widget_window_control.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

// Drives one top-level widget between an ordinary window and a frameless palette, and reports
// screens and pointer from Qt. The taskbar hint belongs to the native window, so it is applied
// when the form changes and again through a one-shot expose filter after each show that already
// has a native window. The filter passes every event on, and it clears its stored callback before
// running it, so the callback may start a new watch.
bool ExposeWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == m_window && m_window->isExposed() &&
        m_onExposed) {
        const auto callback = std::move(m_onExposed);
        m_onExposed = nullptr;
        m_window->removeEventFilter(this);
        callback();
    }
    return false;
}

void ExposeWatcher::watch(QWindow* window, std::function<void()> onExposed)
{
    // One window is watched at a time; a new watch replaces a pending one, whose callback then
    // never runs. The window must not be null.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_onExposed = std::move(onExposed);
    m_window->installEventFilter(this);
}

WidgetWindowControl::WidgetWindowControl(QWidget& window, SkipTaskbarHook skipTaskbar)
    : m_window(window)
    , m_skipTaskbar(std::move(skipTaskbar))
{
}

void WidgetWindowControl::hide()
{
    m_window.hide();
}

void WidgetWindowControl::showAndFocus()
{
    // Qt recreates the native window at show time when stays-on-top changed, so the hint
    // set beforehand may be on a window that no longer exists: set it again once shown.
    if (m_skipTaskbar && m_window.windowHandle()) {
        // Installed before show() so the first expose is not missed. The lambda looks up the
        // handle and the form when it runs, so it uses the values current at that time.
        m_exposeWatcher.watch(m_window.windowHandle(),
                              [this] { m_skipTaskbar(m_window.windowHandle(), m_paletteForm); });
    }
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

bool WidgetWindowControl::isVisible() const
{
    return m_window.isVisible();
}

QSize WidgetWindowControl::size() const
{
    return m_window.size();
}

void WidgetWindowControl::setMinimumSize(QSize size)
{
    m_window.setMinimumSize(size);
}

void WidgetWindowControl::setSize(QSize size)
{
    m_window.resize(size);
}

void WidgetWindowControl::setBounds(QRect bounds)
{
    // Sets the area inside the title bar and borders, whereas move() below places the outer frame.
    m_window.setGeometry(bounds);
}

void WidgetWindowControl::centerOnPointerScreen()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame rectangle includes the window's decorations, which matches what move() expects.
    QRect frame = m_window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_window.move(frame.topLeft());
}

void WidgetWindowControl::setPaletteForm(bool palette)
{
    // The handle test lets the first call through even when the form already matches, so the
    // native window gets created and the hint applied.
    if (palette == m_paletteForm && m_window.windowHandle())
        return;
    m_paletteForm = palette;
    // Changing these flags recreates the native window, so the taskbar hint is set again
    // on the new one before it is first shown.
    const Qt::WindowFlags flags =
        palette ? (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) : Qt::Window;
    // Changing the flags hides a visible widget; showAndFocus() brings it back.
    m_window.setWindowFlags(flags);
    // Asking for the id forces the native window into being, so windowHandle() has something to
    // give the hook.
    m_window.winId();
    if (m_skipTaskbar)
        m_skipTaskbar(m_window.windowHandle(), palette);
}

std::optional<QList<ScreenInfo>> WidgetWindowControl::screens() const
{
    const QList<QScreen*> all = QGuiApplication::screens();
    // No screens is reported as unavailable, not as an empty list.
    if (all.isEmpty())
        return std::nullopt;
    QList<ScreenInfo> result;
    for (const QScreen* screen : all)
        result.append({screen->availableGeometry(), screen->geometry()});
    return result;
}

std::optional<QPoint> WidgetWindowControl::pointerPosition() const
{
    return QCursor::pos();
}
