// SPDX-License-Identifier: MIT
#include "app/services/platform/window_service.h"

#include "app/services/platform/method_channel.h"
#include "app/services/platform/palette_placement.h"
#include "app/services/platform/window_control.h"

using namespace Qt::StringLiterals;

// Takes the window through a fixed sequence for each change of form: hide, change the form, set
// size and position, update m_isPaletteLayout, announce it, then show. paletteOrigin works out the
// palette's place from the screens and the pointer, and centring stands in when it has no answer.
// The paste and capture calls go to the host over the channel and finish asynchronously.
WindowService::WindowService(WindowControl& window, ScreenQuery& screens, MethodChannel& appChannel,
                             QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_screens(screens)
    , m_appChannel(appChannel)
{
}

std::optional<QPoint> WindowService::paletteOrigin(PalettePosition position, QSize size) const
{
    const auto screens = m_screens.screens();
    const auto pointer = m_screens.pointerPosition();
    if (!screens || !pointer)
        return std::nullopt;
    QList<QRect> areas;
    for (const ScreenInfo& screen : *screens) {
        if (screen.visibleFrame)
            areas.append(*screen.visibleFrame);
        else
            areas.append(QRect(QPoint(0, 0), screen.frame.size()));
    }
    const auto area = pickWorkArea(areas, *pointer);
    if (!area)
        return std::nullopt;
    return palettePositionOrigin(position, size, *area);
}

void WindowService::showPalette(PalettePosition position, QSize size)
{
    m_window.hide();
    m_window.setMinimumSize(kMinimumWindowSize);
    // The form first: changing it recreates the native window, which must then be placed.
    m_window.setPaletteForm(true);
    // With no screen list, pointer position or matching work area there is no origin; the size is
    // then set alone and the window centred.
    if (const auto origin = paletteOrigin(position, size)) {
        m_window.setBounds(QRect(*origin, size));
    } else {
        m_window.setSize(size);
        m_window.centerOnPointerScreen();
    }
    // The flag changes before the signal so that slots reading isPaletteLayout() see the new
    // layout.
    m_isPaletteLayout = true;
    emit layoutChanged();
    m_window.showAndFocus();
}

void WindowService::showFullWindow()
{
    m_window.hide();
    m_window.setPaletteForm(false);
    m_window.setSize(kFullWindowSize);
    m_window.centerOnPointerScreen();
    m_isPaletteLayout = false;
    emit layoutChanged();
    m_window.showAndFocus();
}

void WindowService::hideWindow()
{
    m_window.hide();
}

void WindowService::bringToFront()
{
    m_window.showAndFocus();
}

QFuture<void> WindowService::hideForPaste()
{
    m_window.hide();
    // The continuation drops the reply and is bound to this object, so it does not run once the
    // service is destroyed; a channel error passes through to the returned future.
    return m_appChannel.invokeMethod(u"restoreFrontApp"_s).then(this, [](const QVariant&) {});
}

QFuture<void> WindowService::rememberSourceApp()
{
    return m_appChannel.invokeMethod(u"rememberFrontApp"_s).then(this, [](const QVariant&) {});
}

bool WindowService::isVisible() const
{
    return m_window.isVisible();
}
