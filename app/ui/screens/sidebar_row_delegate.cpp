// SPDX-License-Identifier: MIT
#include "app/ui/screens/sidebar_row_delegate.h"

#include "app/ui/models/ai_badge.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/models/transform_list_tile.h"
#include "app/ui/screens/sidebar_list_model.h"
#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"
#include "halvark_theme/theme_icons.h"
#include "halvark_theme/theme_palette.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kPadding = 10;
constexpr int kGap = 6;
constexpr int kChevron = 18;
constexpr int kGroupIcon = 16;
constexpr int kPin = 16;
constexpr double kRadius = 8;
constexpr double kTint = 0.12;
// Both tints are opacities handed to withAlpha(); hover is the fainter, so it does not pass for
// the highlight.
constexpr double kHoverTint = 0.05;

const AppTheme& theme()
{
    return CurrentTheme::get();
}

QFont font(const TextStyle& style)
{
    return style.font(theme().fontFamily);
}

// Shared by paint() and titleBadge(), so the badge is placed with the same metrics the name is
// drawn with.
QFont titleFont()
{
    QFont title = font(theme().typeScale.bodyMedium);
    title.setWeight(QFont::Medium);
    return title;
}

// Null when the index belongs to another kind of model, a proxy for instance; callers must check.
const SidebarListModel* modelOf(const QModelIndex& index)
{
    return qobject_cast<const SidebarListModel*>(index.model());
}

} // namespace

// QRect::right() is the last pixel inside the rectangle, hence the + 1. For a row at x 0, 300
// wide, right() is 299, so a 32-pixel slot starts at 264 and ends at 295, leaving 4 pixels free.
QRect SidebarRowDelegate::pinSlot(const QRect& rowRect)
{
    const int width = int(TransformListTile::kTrailingSlotWidth);
    return QRect(rowRect.right() - width - 4 + 1, rowRect.top(), width, rowRect.height());
}

QRect SidebarRowDelegate::titleBadge(const QRect& rowRect, const QString& name)
{
    const QFontMetrics title(titleFont());
    const QFontMetrics subtitle(font(theme().typeScale.bodySmall));
    // Centres the name, a 2-pixel gap and the description as one block. In a 48-pixel row with
    // text heights 20 and 16 that leaves 10 pixels, 5 above and 5 below. paint() computes the same
    // top, and the two must stay equal.
    const int top = rowRect.top() + (rowRect.height() - title.height() - subtitle.height() - 2) / 2;
    const int left = rowRect.left() + kPadding;
    // The width left for the name once the pin slot, the gap, the badge and its 4-pixel margin are
    // taken off; paint() elides the name to this same width.
    const int room = pinSlot(rowRect).left() - kGap - left - int(AiBadge::kTileSize) - 4;
    // Expects the full name, not the elided one: a long name is capped at the room, which puts the
    // badge just past the space given to the elided text. A very narrow row counts as no room
    // instead of a negative width.
    const int nameWidth = std::min(title.horizontalAdvance(name), std::max(0, room));
    const int size = int(AiBadge::kTileSize);
    return QRect(left + nameWidth + 4, top + (title.height() - size) / 2, size, size);
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const SidebarListModel* model = modelOf(index);
    const NavRow* row = model ? model->rowAt(index.row()) : nullptr;
    if (!row)
        return;
    const FullWindowSidebar& sidebar = model->sidebar();
    const ColorScheme& s = theme().scheme;
    const QRect rect = option.rect;
    const bool highlighted = sidebar.isHighlighted(index.row());
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // Both ways out below, for headers and for transforms, must restore the painter, since the
    // view goes on using it for other rows.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Inset by a pixel above and below, so the boxes of two adjoining rows do not touch.
    const QRectF box = QRectF(rect).adjusted(4, 1, -4, -1);
    if (highlighted || hovered) {
        painter->setPen(Qt::NoPen);
        // The highlight wins over hover, so a highlighted row looks the same under the pointer.
        painter->setBrush(highlighted ? withAlpha(s.primary, kTint)
                                      : withAlpha(s.onSurface, kHoverTint));
        painter->drawRoundedRect(box, kRadius, kRadius);
    }

    if (row->isHeader()) {
        int x = rect.left() + kPadding;
        const int y = rect.center().y();
        ThemeIcons::icon(row->expanded ? IconName::chevronDown : IconName::chevronRight,
                         IconRole::onSurfaceVariant)
            .paint(painter, QRect(x, y - kChevron / 2, kChevron, kChevron));
        // x moves on past each icon actually drawn, so the label closes up when the pin or the
        // badge is absent. With the row at x 0, the next item starts at 10 + 18 + 4 = 32.
        x += kChevron + 4;
        if (row->icon == NavRow::Icon::pushPin) {
            ThemeIcons::icon(IconName::pinFilled, IconRole::primary)
                .paint(painter, QRect(x, y - kGroupIcon / 2, kGroupIcon, kGroupIcon));
            x += kGroupIcon + 4;
        }
        if (row->isAi) {
            const int size = int(AiBadge::kGroupHeaderSize);
            ThemeIcons::icon(IconName::aiSparkle, IconRole::tertiary)
                .paint(painter, QRect(x, y - size / 2, size, size));
            x += size + 4;
        }
        const QString count = QString::number(row->count);
        const QFont countFont = font(theme().typeScale.bodySmall);
        const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
        // Placed before the label, whose width ends at the count's left edge. With right() at 299
        // and a count 14 pixels wide, it starts at 299 - 10 - 4 - 14 + 1 = 272.
        const QRect countRect(rect.right() - kPadding - 4 - countWidth + 1, rect.top(), countWidth,
                              rect.height());
        QFont label = font(theme().typeScale.labelLarge);
        label.setWeight(QFont::Bold);
        painter->setFont(label);
        painter->setPen(s.primary);
        const QRect labelRect(x, rect.top(), countRect.left() - kGap - x, rect.height());
        painter->drawText(
            labelRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(label).elidedText(row->label, Qt::ElideRight, labelRect.width()));
        painter->setFont(countFont);
        painter->setPen(s.onSurfaceVariant);
        painter->drawText(countRect, Qt::AlignRight | Qt::AlignVCenter, count);
        painter->restore();
        return;
    }

    // The tile is told about the pointer here, as hovering bears on whether it shows the pin
    // button.
    const TransformListTile tile = sidebar.tile(index.row()).withHovered(hovered);
    const QRect slot = pinSlot(rect);
    const QFont title = titleFont();
    const QFont subtitle = font(theme().typeScale.bodySmall);
    const QFontMetrics titleMetrics(title);
    const QFontMetrics subtitleMetrics(subtitle);
    const int textHeight = titleMetrics.height() + 2 + subtitleMetrics.height();
    const int top = rect.top() + (rect.height() - textHeight) / 2;
    const int left = rect.left() + kPadding;
    // Taken from the name's width only; the description below may run the full text width.
    const int badgeRoom = tile.showsAiBadge() ? int(AiBadge::kTileSize) + 4 : 0;
    const int textWidth = std::max(0, slot.left() - kGap - left);
    painter->setFont(title);
    painter->setPen(s.onSurface);
    const QString name =
        titleMetrics.elidedText(tile.title(), Qt::ElideRight, std::max(0, textWidth - badgeRoom));
    painter->drawText(QRect(left, top, textWidth, titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, name);
    if (tile.showsAiBadge()) {
        ThemeIcons::icon(IconName::aiSparkle, IconRole::tertiary)
            .paint(painter, titleBadge(rect, tile.title()));
    }
    painter->setFont(subtitle);
    painter->setPen(s.onSurfaceVariant);
    painter->drawText(
        QRect(left, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        subtitleMetrics.elidedText(tile.subtitle(), Qt::ElideRight, textWidth));
    if (tile.showsPinButton()) {
        // Centre coordinates round down in an even-sized rectangle, so + 1 evens the margins. A
        // slot from 264 to 295 has its centre at 279, which puts the 16-pixel pin at 272 to 287
        // with 8 pixels on either side.
        const QRect pin(slot.center().x() - kPin / 2 + 1, slot.center().y() - kPin / 2 + 1, kPin,
                        kPin);
        ThemeIcons::icon(tile.pinFilled() ? IconName::pinFilled : IconName::pin,
                         tile.pinFilled() ? IconRole::primary : IconRole::onSurfaceVariant)
            .paint(painter, pin);
    }
    painter->restore();
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return index.data(Qt::SizeHintRole).toSize();
}

bool SidebarRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const SidebarListModel* model = modelOf(index);
    const NavRow* row = model ? model->rowAt(index.row()) : nullptr;
    // Other kinds of help, and indexes without a row, go to the base class.
    if (event->type() != QEvent::ToolTip || !row)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip;
    QRect area = option.rect;
    if (row->isHeader()) {
        if (row->isAi) {
            // Repeats the header arithmetic of paint(), where the badge follows the chevron; a
            // change to one must be made in the other.
            const int x = option.rect.left() + kPadding + kChevron + 4;
            const int size = int(AiBadge::kGroupHeaderSize);
            const QRect badge(x, option.rect.center().y() - size / 2, size, size);
            // Three extra pixels on each side make the small badge easier to hit.
            if (badge.adjusted(-3, -3, 3, 3).contains(event->pos())) {
                tip = AiBadge::tooltip();
                area = badge;
            }
        }
    } else {
        const TransformListTile tile = model->sidebar().tile(index.row());
        const QRect slot = pinSlot(option.rect);
        const QRect badge = titleBadge(option.rect, tile.title());
        // The whole slot answers, at full row height, not just the 16-pixel icon; the row's
        // general tooltip is left for what neither the slot nor the badge claims.
        if (slot.contains(event->pos())) {
            tip = tile.pinTooltip();
            area = slot;
        } else if (tile.showsAiBadge() && badge.adjusted(-3, -3, 3, 3).contains(event->pos())) {
            tip = AiBadge::tooltip();
            area = badge;
        } else {
            tip = tile.tooltip();
        }
    }
    // Reached for a header when the pointer is off its badge: a tip still open from another spot
    // is taken down, and the event counts as handled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // The area is in viewport coordinates. Qt hides the tip once the pointer leaves it, so moving
    // from the pin to the name asks for a new one.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), area);
    return true;
}
