// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui/models/palette_transform_list.h"

#include <QStyledItemDelegate>

// Draws the palette's rows from the list's Row values: a 56-pixel row with the name above
// the description and, on the right, the pin mark, the AI badge and the category; a
// 30-pixel header in small spaced capitals. The selected row is accent-tinted with its name
// in weight 600.
class PaletteRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the parts of a transform row go in a row of this rectangle.
    struct Layout {
        QRect name;
        QRect description;
        QRect pin;
        QRect badge;
        QRect category;
    };
    static Layout layoutRow(const QRect& rect, const PaletteTransformList::Row& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
