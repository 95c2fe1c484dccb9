// SPDX-License-Identifier: MIT
#include "halvark_core/settings/busy_indicator.h"

#include "halvark_theme/theme_icons.h"

#include <QPainter>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

// Paints a ring whose angle comes from an endless animation: each new value asks for a repaint,
// and paintEvent() reads the current value back. Showing the widget starts the animation and
// hiding it stops it, so a hidden ring costs no repaints.
BusyIndicator::BusyIndicator(int diameter, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
{
    setObjectName(u"busyIndicator"_s);
    setAccessibleName(u"Loading"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize BusyIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = ThemeIcons::color(IconRole::primary);
    // A tenth of the diameter but at least 2: a diameter of 24 gives 2.4, one of 16 gives 2.
    const qreal pen = qMax(2.0, m_diameter / 10.0);
    // The stroke lies half outside its path, so the inset keeps it from being cut at the edge.
    const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    const qreal angle = m_turn->currentValue().toDouble();
    // A faint full circle under a three-quarter arc that turns.
    QColor track = color;
    track.setAlphaF(0.16);
    painter.setPen(QPen(track, pen, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(ring);
    painter.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts sixteenths of a degree counterclockwise, so the minus sign makes the arc
    // turn clockwise.
    painter.drawArc(ring, int(-angle * 16), 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}
