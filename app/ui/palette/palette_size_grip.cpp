// SPDX-License-Identifier: MIT
#include "app/ui/palette/palette_size_grip.h"

#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"

#include <QPainter>

using namespace Qt::StringLiterals;

// Paints a fixed 14 by 14 pixel corner grip as a small triangle of dots and leaves the resizing
// itself to QSizeGrip.
PaletteSizeGrip::PaletteSizeGrip(QWidget* parent)
    : QSizeGrip(parent)
{
    setObjectName(u"paletteSizeGrip"_s);
    setFixedSize(kSize, kSize);
    setToolTip(u"Drag to resize"_s);
    setAccessibleName(u"Resize the palette"_s);
}

QSize PaletteSizeGrip::sizeHint() const
{
    return {kSize, kSize};
}

void PaletteSizeGrip::paintEvent(QPaintEvent*)
{
    // Three rows of dots falling to the corner, in the outline colour.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CurrentTheme::get().scheme.outline);
    constexpr double dot = 2.0;
    constexpr double step = 4.0;
    for (int row = 0; row < 3; ++row) {
        // Each row starts one column further left, giving 1, 2 and 3 dots. At 14 pixels the top
        // dot is at x 9, y 1, and the bottom row has x 1, 5 and 9 at y 9.
        for (int column = 2 - row; column < 3; ++column) {
            const double x = width() - 2 - (3 - column) * step + 1;
            const double y = height() - 2 - (3 - row) * step + 1;
            painter.drawEllipse(QRectF(x, y, dot, dot));
        }
    }
}
