// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>

// One step of the type scale: size in points, weight and extra letter spacing in pixels.
struct TextStyle {
    qreal pointSize = 13.0;
    QFont::Weight weight = QFont::Normal;
    qreal letterSpacing = 0.0;

    QFont font(const QString& family) const;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The text sizes the views use; the application's default font is body medium.
struct TypeScale {
    // Material's title large, which the theme leaves as it is: page headers and dialog titles.
    TextStyle titleLarge{22.0, QFont::Normal};
    TextStyle titleMedium{16.0, QFont::DemiBold};
    TextStyle titleSmall{14.0, QFont::DemiBold};
    TextStyle bodyLarge{14.0, QFont::Normal};
    TextStyle bodyMedium{13.0, QFont::Normal};
    TextStyle bodySmall{12.0, QFont::Normal};
    TextStyle labelLarge{13.0, QFont::Medium};
    TextStyle labelMedium{12.0, QFont::Medium, 0.5};
    TextStyle labelSmall{11.0, QFont::Medium};

    friend bool operator==(const TypeScale&, const TypeScale&) = default;
};
