// SPDX-License-Identifier: MIT
#pragma once

#include <QStyledItemDelegate>

class SidebarListModel;

// Draws the sidebar's rows: group headers with their chevron, the Pinned group's push-pin,
// the AI badge of AI groups, the label in the accent colour and the count at the right;
// transform rows as TransformListTile says (name with the AI badge, description, and the
// pin button in a 32-pixel slot while pinned or under the pointer).
class SidebarRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The pin button's slot in a transform row of this rectangle.
    static QRect pinSlot(const QRect& rowRect);
    // The AI badge after a transform's name.
    static QRect titleBadge(const QRect& rowRect, const QString& name);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
