// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QLabel;
class QWidget;

// The title that starts each section of a Settings page: medium title style in the accent
// colour, with 8 pixels of space below it.
QLabel* prefsSectionHeader(const QString& title, QWidget* parent = nullptr);
