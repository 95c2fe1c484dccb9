// SPDX-License-Identifier: MIT
#include "app/ui/components/toggle_switch.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Draws an on/off switch from one number, m_position, which runs from 0 (off) to 1 (on) and sets
// the colours as well as the thumb's size and place. A click goes through nextCheckState, which
// slides the number to its new end, while a state set from code makes it jump there. Each change
// of the number asks for a repaint.
constexpr int kTrackWidth = 44;
constexpr int kTrackHeight = 24;
constexpr int kSlideMs = 120;

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide.setDuration(kSlideMs);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toReal();
        update();
    });
}

QSize ToggleSwitch::sizeHint() const
{
    // The 4 extra pixels, 2 on each side, make room for the focus ring around the track: 48 by 28
    // in all.
    return QSize(kTrackWidth + 4, kTrackHeight + 4);
}

bool ToggleSwitch::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void ToggleSwitch::checkStateSet()
{
    // Set from code (the page rebuilt from the settings): no animation.
    m_slide.stop();
    m_position = isChecked() ? 1 : 0;
    update();
}

void ToggleSwitch::nextCheckState()
{
    // The base class flips the state first, so isChecked() below is already the new one.
    QAbstractButton::nextCheckState();
    animateTo(isChecked());
}

void ToggleSwitch::animateTo(bool on)
{
    m_slide.stop();
    // Starts where the thumb is now, so a click in the middle of a slide turns it back from there
    // without a jump.
    m_slide.setStartValue(m_position);
    m_slide.setEndValue(on ? 1.0 : 0.0);
    m_slide.start();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool enabled = isEnabled();
    const QRectF track(2.5, (height() - kTrackHeight) / 2.0 + 0.5, kTrackWidth - 1,
                       kTrackHeight - 1);
    // Off: an outlined track; on: the accent fills it.
    const QColor offTrack = pal.color(QPalette::Midlight);
    const QColor onTrack = pal.color(QPalette::Highlight);
    QColor trackColor = mix(offTrack, onTrack, m_position);
    QColor border = mix(pal.color(QPalette::Dark), onTrack, m_position);
    QColor thumb = mix(pal.color(QPalette::Dark), pal.color(QPalette::HighlightedText), m_position);
    // These replace the blended colours, so a disabled switch shows its state only by the thumb's
    // place and size.
    if (!enabled) {
        trackColor = pal.color(QPalette::Disabled, QPalette::Button);
        border = pal.color(QPalette::Disabled, QPalette::Text);
        thumb = pal.color(QPalette::Disabled, QPalette::Text);
    }
    painter.setPen(QPen(border, 1.5));
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    const qreal offDiameter = 12;
    const qreal onDiameter = 18;
    // Halfway through a slide the thumb is 15 pixels wide.
    const qreal diameter = offDiameter + (onDiameter - offDiameter) * m_position;
    // The thumb's centre stays half the track's height away from either end: the track spans 2.5
    // to 45.5, so the centre travels from 14 to 34.
    const qreal left = track.left() + track.height() / 2;
    const qreal right = track.right() - track.height() / 2;
    const QPointF centre(left + (right - left) * m_position, track.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);

    if (hasFocus()) {
        painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // The radius grows by the same 2 pixels as the rectangle, which keeps the ring parallel to
        // the track's round ends.
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), track.height() / 2 + 2,
                                track.height() / 2 + 2);
    }
}
