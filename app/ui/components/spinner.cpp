// SPDX-License-Identifier: MIT
#include "app/ui/components/spinner.h"

#include <QPainter>

using namespace Qt::StringLiterals;

Spinner::Spinner(int size, IconRole role, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_icon(ThemeIcons::bundledIcon(IconName::spinner, role))
{
    setFixedSize(size, size);
    setAccessibleName(u"Loading"_s);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(1000);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_turn.currentValue().toDouble());
    const QRect box(-m_size / 2, -m_size / 2, m_size, m_size);
    m_icon.paint(&painter, box);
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
