// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_theme/theme_icons.h"

#include <QString>

class QWidget;

// The content of a page that is not built yet: its icon, a heading and what to use
// meanwhile.
QWidget* settingsPlaceholder(IconName icon, const QString& heading, const QString& body);
