// SPDX-License-Identifier: MIT
#include "halvark_theme/app_theme.h"

#include "halvark_theme/inter_font.h"
#include "halvark_theme/theme_palette.h"
#include "halvark_theme/theme_style_sheet.h"

// Only the scheme, the status colours and the family are set; the type scale keeps its defaults.
// An empty family counts as not given.
AppTheme AppTheme::buildTheme(Brightness brightness, const ThemeSettings& settings,
                              const QString& fontFamily)
{
    AppTheme theme;
    theme.scheme = ColorScheme::fromSettings(settings, brightness);
    // Needs the finished scheme: forScheme reads its brightness and, for light themes, its
    // surface.
    theme.appColors = AppColors::forScheme(theme.scheme);
    theme.fontFamily = fontFamily.isEmpty() ? InterFont::family() : fontFamily;
    return theme;
}

QPalette AppTheme::palette() const
{
    return themePalette(scheme);
}

QFont AppTheme::font() const
{
    return typeScale.bodyMedium.font(fontFamily);
}

QString AppTheme::styleSheet() const
{
    return themeStyleSheet(*this);
}
