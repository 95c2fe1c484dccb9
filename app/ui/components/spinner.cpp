// SPDX-License-Identifier: MIT
#include "app/ui/components/spinner.h"

#include "halvark_theme/theme_icons.h"

#include <QPainter>

using namespace Qt::StringLiterals;

// Turns an icon by letting an endless animation run an angle from 0 to 360 degrees, each new value
// storing the angle and asking for a repaint. Showing the widget starts the animation and hiding
// it stops it, so every show begins a new turn from 0.
Spinner::Spinner(int size, QWidget* parent)
    : QWidget(parent)
    , m_icon(ThemeIcons::icon(IconName::spinner, IconRole::primary))
    , m_size(size)
{
    setObjectName(u"spinner"_s);
    setFixedSize(size, size);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(u"Working"_s);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(kTurnMs);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
}

bool Spinner::isTurning() const
{
    return m_turn.state() == QAbstractAnimation::Running;
}

QSize Spinner::sizeHint() const
{
    return {m_size, m_size};
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    // The painter rotates about its origin, so the origin is moved to the centre and back again;
    // without this the icon would swing around the top left corner.
    painter.translate(centre);
    painter.rotate(m_angle);
    painter.translate(-centre);
    m_icon.paint(&painter, rect());
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}
