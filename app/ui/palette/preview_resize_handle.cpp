// SPDX-License-Identifier: MIT
#include "app/ui/palette/preview_resize_handle.h"

#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"

#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

// Draws a thin strip and turns a left-button drag on it into vertical steps. A press records the
// pointer's height, and each later move emits the distance since the previous event through
// dragged(), so a listener adds the steps up; nothing here resizes anything itself.
PreviewResizeHandle::PreviewResizeHandle(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"resizeHandle"_s);
    setFixedHeight(kHeight);
    setCursor(Qt::SizeVerCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(u"Preview height"_s);
}

void PreviewResizeHandle::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = CurrentTheme::get().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, width(), 1), s.outlineVariant);
    // At a height of 14 the grip's top is (14 - 4) / 2 + 0.5 = 5.5.
    const QRectF grip((width() - kGripWidth) / 2.0, (height() - kGripHeight) / 2.0 + 0.5,
                      kGripWidth, kGripHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(underMouse() ? s.outline : s.outlineVariant);
    painter.drawRoundedRect(grip, kGripHeight / 2.0, kGripHeight / 2.0);
}

void PreviewResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_lastY = event->globalPosition().y();
}

void PreviewResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Global, because the strip may itself move during the drag, which would shift local
    // positions.
    const double y = event->globalPosition().y();
    const double dy = y - m_lastY;
    m_lastY = y;
    if (dy != 0)
        emit dragged(dy);
}
