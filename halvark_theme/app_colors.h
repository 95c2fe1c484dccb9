// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_theme/brightness.h"

#include <QColor>

struct ColorScheme;

// Status colours the Material roles lack: amber for "needs attention", green for "done".
// Panels use the container as background, the base colour at 40 % opacity as border and
// the on-container colour for text and icons.
struct AppColors {
    QColor warning;
    QColor warningSurface;
    QColor warningContainer;
    QColor onWarningContainer;
    QColor success;
    QColor successSurface;
    QColor successContainer;
    QColor onSuccessContainer;

    // The light family borrows the scheme's surface for both surfaces.
    static AppColors light(const ColorScheme& scheme);
    static AppColors dark();
    static AppColors forScheme(const ColorScheme& scheme);

    // Each colour moved the fraction t (0..1) of the way from a to b, channel by channel,
    // for theme changes that fade instead of jump.
    static AppColors lerp(const AppColors& a, const AppColors& b, double t);

    friend bool operator==(const AppColors&, const AppColors&) = default;
};
