// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_theme/theme_icons.h"

#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// The small pieces the Settings pages are built from, so every page looks the same.
namespace settings_widgets {

// A row: the title (and a muted subtitle under it) at the left, `control` at the right.
// No side insets. `subtitle` may be empty.
QWidget* row(const QString& title, const QString& subtitle, QWidget* control,
             QLabel** subtitleLabel = nullptr);
// The divider between two sections: 32 pixels high with a line across the middle.
QWidget* sectionDivider();
// Small muted text that wraps: the explanations under a section title.
QLabel* explanation(const QString& text);
// Small text in the error colour that wraps.
QLabel* errorText(const QString& text = QString());
// An icon button with a tooltip that is also its accessible name.
QToolButton* iconButton(IconName icon, const QString& tooltip);
// A button with an outline and an icon before its text.
QPushButton* outlinedButton(IconName icon, const QString& text);
// A flat text button, optionally with an icon.
QPushButton* textButton(const QString& text, IconName icon);
QPushButton* textButton(const QString& text);
// The filled button of a dialog.
QPushButton* filledButton(const QString& text);

} // namespace settings_widgets
