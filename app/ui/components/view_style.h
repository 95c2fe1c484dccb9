// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_theme/theme_icons.h"

#include <QString>

class QLabel;
class QToolButton;
class QWidget;

// Small helpers the views share for the theme's style hooks.
namespace ViewStyle {

// Sets a style property and polishes the widget again, so the style sheet applies it.
void setRole(QWidget* widget, const char* property, const QVariant& value);
void setThemeRole(QWidget* widget, const QString& role);

// A flat tool button showing one icon of the set, with its tooltip and accessible name.
QToolButton* iconButton(IconName icon, const QString& tooltip, const QString& accessibleName,
                        IconRole role = IconRole::onSurfaceVariant, int iconSize = 18);

// A label in a step of the type scale and a tone ("variant", "primary", "error" or none).
QLabel* label(const QString& text, const QString& textStyle, const QString& tone = QString());

} // namespace ViewStyle
