// SPDX-License-Identifier: MIT
#include "app/ui/palette/palette_row_delegate.h"

#include "app/ui/models/ai_badge.h"
#include "app/ui/palette/palette_list_model.h"
#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"
#include "halvark_theme/theme_icons.h"
#include "halvark_theme/theme_palette.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Draws the palette's header and transform rows by hand and answers tooltip requests over them.
// Both paint and helpEvent find the entry through PaletteListModel, take a copy of its Row and
// pass it to layoutRow, so a part is hovered where it was drawn. Fonts and colours are read from
// the current theme at each call, with nothing kept between paints, while row heights come from
// the model's size hint.
constexpr int kSidePadding = 12;
constexpr int kGap = 6;
constexpr int kLineGap = 2;
constexpr double kRadius = 8;
constexpr double kSelectedTint = 0.12;
constexpr double kHoverTint = 0.05;
constexpr double kHeaderLetterSpacing = 1.2;

const AppTheme& theme()
{
    return CurrentTheme::get();
}

// Used both to measure and to draw: layoutRow takes its metrics from here and paint sets the same
// font, so the two must agree on the selected flag.
QFont nameFont(bool selected)
{
    QFont font = theme().typeScale.bodyLarge.font(theme().fontFamily);
    font.setWeight(QFont::Weight(selected ? PaletteTransformList::kSelectedNameWeight
                                          : PaletteTransformList::kNameWeight));
    return font;
}

QFont descriptionFont()
{
    return theme().typeScale.bodySmall.font(theme().fontFamily);
}

QFont categoryFont()
{
    return theme().typeScale.labelSmall.font(theme().fontFamily);
}

QFont headerFont()
{
    QFont font = theme().typeScale.labelSmall.font(theme().fontFamily);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kHeaderLetterSpacing);
    return font;
}

// Gives null when the index is invalid or belongs to another model class, such as a proxy. paint
// then draws nothing and helpEvent falls back to the base class.
const PaletteListModel* listModel(const QModelIndex& index)
{
    return qobject_cast<const PaletteListModel*>(index.model());
}

} // namespace

// Works from right to left: the category, the AI badge and the pin mark each take their width off
// the right edge, and the name and description share what remains. A mark the row lacks takes no
// space and leaves its rectangle null. QRect::right() is left plus width minus one, hence the + 1
// wherever a left edge is worked out from a right one.
PaletteRowDelegate::Layout PaletteRowDelegate::layoutRow(const QRect& rect,
                                                         const PaletteTransformList::Row& row)
{
    Layout layout;
    const int badge = int(AiBadge::kPaletteRowSize);
    const QFontMetrics category(categoryFont());
    const int centreY = rect.center().y();
    int right = rect.right() - kSidePadding;
    const int categoryWidth = category.horizontalAdvance(row.categoryLabel);
    // In a rectangle 400 wide from x 0, right is 399 - 12 = 387. A label 60 wide then covers 328
    // to 387, and the next part may end at 322.
    layout.category = QRect(right - categoryWidth + 1, centreY - category.height() / 2,
                            categoryWidth, category.height());
    right = layout.category.left() - kGap;
    if (row.aiBadge) {
        layout.badge = QRect(right - badge + 1, centreY - badge / 2, badge, badge);
        right = layout.badge.left() - kGap;
    }
    if (row.pinMark) {
        layout.pin = QRect(right - badge + 1, centreY - badge / 2, badge, badge);
        right = layout.pin.left() - kGap;
    }
    const QFontMetrics name(nameFont(row.selected));
    const QFontMetrics description(descriptionFont());
    const int textHeight = name.height() + kLineGap + description.height();
    // Centres the two text lines as one block: lines of 20 and 16 pixels make a block of 38, which
    // starts 9 pixels down in a 56-pixel row.
    const int top = rect.top() + (rect.height() - textHeight) / 2;
    const int left = rect.left() + kSidePadding;
    // With right at 322 and no marks this gives 322 - 6 - 12 = 304. A row too narrow for its
    // right-hand parts gets 0 instead of a negative width.
    const int width = std::max(0, right - kGap - left);
    layout.name = QRect(left, top, width, name.height());
    layout.description = QRect(left, top + name.height() + kLineGap, width, description.height());
    return layout;
}

void PaletteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const PaletteListModel* model = listModel(index);
    const PaletteEntry* entry = model ? model->entryAt(index.row()) : nullptr;
    if (!entry || !model->list())
        return;
    const ColorScheme& s = theme().scheme;
    // The view uses one painter for many rows, so both ways out below this point have to restore
    // it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    if (entry->isHeader()) {
        painter->setFont(headerFont());
        painter->setPen(s.onSurfaceVariant);
        const QRect text = rect.adjusted(kSidePadding, 0, -kSidePadding, -4);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom,
                          PaletteTransformList::headerText(*entry));
        painter->restore();
        return;
    }
    PaletteTransformList::Row row = model->list()->row(*entry);
    // The view's selection is the palette's selected index (the view is told on every render).
    row.selected = option.state.testFlag(QStyle::State_Selected);
    row.nameWeight = row.selected ? PaletteTransformList::kSelectedNameWeight
                                  : PaletteTransformList::kNameWeight;
    // The tint is inset by one pixel above and below, which leaves two pixels between the boxes of
    // neighbouring rows.
    const QRectF box = QRectF(rect).adjusted(2, 1, -2, -1);
    if (row.selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(s.primary, kSelectedTint));
        painter->drawRoundedRect(box, kRadius, kRadius);
    } else if (option.state.testFlag(QStyle::State_MouseOver)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(s.onSurface, kHoverTint));
        painter->drawRoundedRect(box, kRadius, kRadius);
    }
    const Layout layout = layoutRow(rect, row);

    painter->setFont(nameFont(row.selected));
    painter->setPen(s.onSurface);
    // Eliding measures with the painter's current font, so setFont has to come before it, here and
    // for the description.
    painter->drawText(
        layout.name, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(painter->font()).elidedText(row.name, Qt::ElideRight, layout.name.width()));
    painter->setFont(descriptionFont());
    painter->setPen(s.onSurfaceVariant);
    painter->drawText(layout.description, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(painter->font())
                          .elidedText(row.description, Qt::ElideRight, layout.description.width()));
    // The pin and badge rectangles are only filled in by layoutRow under these same flags.
    if (row.pinMark)
        ThemeIcons::icon(IconName::pinFilled, IconRole::primary).paint(painter, layout.pin);
    if (row.aiBadge)
        ThemeIcons::icon(IconName::aiSparkle, IconRole::tertiary).paint(painter, layout.badge);
    painter->setFont(categoryFont());
    painter->setPen(s.onSurfaceVariant);
    painter->drawText(layout.category, Qt::AlignRight | Qt::AlignVCenter, row.categoryLabel);
    painter->restore();
}

QSize PaletteRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return index.data(Qt::SizeHintRole).toSize();
}

bool PaletteRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const PaletteListModel* model = listModel(index);
    const PaletteEntry* entry = model ? model->entryAt(index.row()) : nullptr;
    if (event->type() != QEvent::ToolTip || !entry || entry->isHeader() || !model->list())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    PaletteTransformList::Row row = model->list()->row(*entry);
    row.selected = option.state.testFlag(QStyle::State_Selected);
    const Layout layout = layoutRow(option.rect, row);
    QString tip;
    // The hover area reaches 3 pixels past the small badge on each side. The badge is tested
    // first, so over it the AI tip wins even when the description is cut.
    if (row.aiBadge && layout.badge.adjusted(-3, -3, 3, 3).contains(event->pos()))
        tip = AiBadge::tooltip();
    else if (QFontMetrics(descriptionFont()).horizontalAdvance(row.description) >
             layout.description.width())
        tip = row.description; // cut in the row: the whole of it on hover
    // Nothing to tell at this spot: a tip still showing from elsewhere is taken down, and the
    // event counts as handled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view->viewport(), layout.badge);
    return true;
}
