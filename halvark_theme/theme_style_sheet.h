// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>

struct AppTheme;

// The application's one style sheet, generated from a theme.
//
// Besides the standard widgets (push and tool buttons, line and text edits, list and tree
// views, menus, tooltips, scroll bars, dialogs) it styles widgets that carry these dynamic
// properties. Set them before the widget is shown; after a change call
// style()->unpolish(w) and style()->polish(w). A plain QWidget also needs
// Qt::WA_StyledBackground for a background; QFrame has it already.
//
//   themeRole = "card"           surface-container, outline-variant border, radius 8
//               "sidebar"        surface-container-low, outline-variant line on the right
//               "palettePanel"   the floating palette: surface, outline-variant border, radius 12
//               "dialogPanel"    surface-container, outline-variant border, radius 12
//               "appBar"         surface background, on-surface text, no border
//               "divider"        1 px outline-variant line (horizontal);
//               "verticalDivider" the same, vertical
//               "chip"           surface-container-high, outline-variant border, radius 6,
//                                12 pt on-surface-variant; secondary-container when :checked
//               "filled"         (QPushButton) primary background, on-primary text, radius 6
//               "warningPanel" / "successPanel"   status panel: container background,
//                                base colour at 40 % as border, on-container text (also for
//                                the QLabels inside)
//               "errorPanel"     error-container background, error at 40 % as border,
//                                on-error-container text (also for the QLabels inside)
//               "errorField"     (QPlainTextEdit) the same colours for a text field
//               "chainTrail"     primary at 8 % with a 3 px primary bar on the left
//               "vimBadge"       (QLabel) small bold badge; primary-container when
//                                the property insert is true
//               "paletteSearch"  (QLineEdit) borderless, transparent, body large
//               "tierSelector"   (QToolButton) outlined, radius 8; primary-container when
//                                the property locked is true
//               "notice"         a passing notice: inverse surface and text
//               "warningSurface" / "successSurface"   page background of a status family
//               "warning" / "success"   text in the base colour of the family
//               "outlined"       (QPushButton) outline border, primary text
//               "danger"         (QPushButton) error background, on-error text
//               "scrim"          the dimmed layer under a dialog drawn inside the window
//               "settingsSidebar" the Settings sidebar, a step darker than the dialog
//               "outlinedBox"    outline-variant border, radius 8; with problem=true an
//                                error-coloured border
//               "segment"        (QToolButton) one part of a segmented selector; property
//                                segmentPosition = "first" | "middle" | "last" rounds the ends;
//                                secondary-container when :checked
//               "keyCap"         (QLabel) a key cap of a chord; pending=true dims its text
//   textStyle = "titleLarge" | "titleMedium" | "titleSmall" | "bodyLarge" | "bodyMedium" |
//               "bodySmall" | "labelLarge" | "labelMedium" | "labelSmall"   (QLabel) a step of
//               the type scale
//   textTone  = "variant" | "primary" | "error"   (QLabel) on-surface-variant, primary or
//               error text
QString themeStyleSheet(const AppTheme& theme);

// A colour as the style sheet writes it: #rrggbb when opaque, else rgba(r, g, b, alpha 0-255).
QString cssColor(const QColor& color);
