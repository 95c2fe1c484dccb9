// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_theme/brightness.h"
#include "halvark_theme/scheme_palettes.h"
#include "halvark_theme/theme_settings.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

// The colour roles of one brightness, named as in Material Design 3.
struct ColorScheme {
    // Set by fromPalettes() to the brightness whose tones were picked. A default-constructed
    // scheme says light, but its colours are still invalid QColors.
    Brightness brightness = Brightness::light;

    QColor primary;
    // An "on" role is the foreground drawn over the role it is named after, so the two are to be
    // used and changed as a pair.
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor inversePrimary;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor surfaceDim;
    QColor surfaceBright;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor surfaceVariant;
    QColor onSurfaceVariant;
    QColor surfaceTint;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;

    // The other two factories end here: fromSettings() takes seed and variant from the settings,
    // and fromSeed() builds the palettes from them.
    static ColorScheme fromPalettes(const SchemePalettes& palettes, Brightness brightness);
    static ColorScheme fromSeed(QRgb seed, SchemeVariant variant, Brightness brightness);
    static ColorScheme fromSettings(const ThemeSettings& settings, Brightness brightness);

    // Every role with its name, in declaration order: for diagnostics and tests.
    QList<QPair<QString, QColor>> roles() const;

    // Compares the brightness and every role, and takes in new fields without further work.
    friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};
