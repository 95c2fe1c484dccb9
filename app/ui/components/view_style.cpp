// SPDX-License-Identifier: MIT
#include "app/ui/components/view_style.h"

#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVariant>

namespace ViewStyle {

// Sets the dynamic properties that the style sheet selects on, and builds buttons and labels that
// carry the shared look. A style sheet does not notice a property change by itself, so the widget
// is unpolished and polished after the new value is in place; an equal value skips that work.
void setRole(QWidget* widget, const char* property, const QVariant& value)
{
    if (widget->property(property) == value)
        return;
    widget->setProperty(property, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void setThemeRole(QWidget* widget, const QString& role)
{
    setRole(widget, "themeRole", role);
}

QToolButton* iconButton(IconName icon, const QString& tooltip, const QString& accessibleName,
                        IconRole role, int iconSize)
{
    // Created without a parent: the caller has to place it in a layout or give it one.
    auto* button = new QToolButton;
    button->setIcon(ThemeIcons::icon(icon, role));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(tooltip);
    button->setAccessibleName(accessibleName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* label(const QString& text, const QString& textStyle, const QString& tone)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    // A fresh label has not been polished yet, so setting the properties directly is enough; an
    // empty name leaves its property unset.
    if (!textStyle.isEmpty())
        label->setProperty("textStyle", textStyle);
    if (!tone.isEmpty())
        label->setProperty("textTone", tone);
    return label;
}

} // namespace ViewStyle
