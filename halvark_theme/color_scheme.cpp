// SPDX-License-Identifier: MIT
#include "halvark_theme/color_scheme.h"

using namespace Qt::StringLiterals;

namespace {

// Tones per role: (light, dark). Foreground roles sit at least 60 tones from their
// background so text reaches a contrast ratio of 4.5 or more in both brightnesses.
struct Tones {
    double light;
    double dark;
    double pick(Brightness brightness) const
    {
        return brightness == Brightness::dark ? dark : light;
    }
};

// Resolves one role: picks the tone for the brightness, then asks the palette for that tone.
// fromRgb ignores the alpha bits, so every role comes out opaque.
QColor at(const TonalPalette& palette, Tones tones, Brightness brightness)
{
    return QColor::fromRgb(palette.tone(tones.pick(brightness)));
}

} // namespace

// The one place where roles get their tones. Each pair in braces is the light tone, then the dark
// tone. The palettes are the same for both brightnesses, so switching brightness moves tones and
// leaves the palettes alone.
ColorScheme ColorScheme::fromPalettes(const SchemePalettes& p, Brightness b)
{
    ColorScheme s;
    s.brightness = b;
    // Light uses 40 under text at 100, dark uses 80 under text at 20: 60 tones apart each way.
    // Secondary, tertiary and error repeat these four pairs.
    s.primary = at(p.primary, {40, 80}, b);
    s.onPrimary = at(p.primary, {100, 20}, b);
    s.primaryContainer = at(p.primary, {90, 30}, b);
    s.onPrimaryContainer = at(p.primary, {10, 90}, b);
    // The pair of primary swapped, so a light scheme shows here the tone that a dark scheme uses
    // for primary.
    s.inversePrimary = at(p.primary, {80, 40}, b);
    s.secondary = at(p.secondary, {40, 80}, b);
    s.onSecondary = at(p.secondary, {100, 20}, b);
    s.secondaryContainer = at(p.secondary, {90, 30}, b);
    s.onSecondaryContainer = at(p.secondary, {10, 90}, b);
    s.tertiary = at(p.tertiary, {40, 80}, b);
    s.onTertiary = at(p.tertiary, {100, 20}, b);
    s.tertiaryContainer = at(p.tertiary, {90, 30}, b);
    s.onTertiaryContainer = at(p.tertiary, {10, 90}, b);
    s.error = at(p.error, {40, 80}, b);
    s.onError = at(p.error, {100, 20}, b);
    s.errorContainer = at(p.error, {90, 30}, b);
    s.onErrorContainer = at(p.error, {10, 90}, b);
    // Shares its tone with surfaceBright in light (98) and with surfaceDim in dark (6), so in each
    // brightness one of the two looks the same as the plain surface.
    s.surface = at(p.neutral, {98, 6}, b);
    s.onSurface = at(p.neutral, {10, 90}, b);
    s.surfaceDim = at(p.neutral, {87, 6}, b);
    s.surfaceBright = at(p.neutral, {98, 24}, b);
    // The five container levels run in opposite directions: from 100 down to 90 in light, from 4
    // up to 22 in dark. A higher level thus moves away from the extreme in both, and changed tones
    // have to keep that order.
    s.surfaceContainerLowest = at(p.neutral, {100, 4}, b);
    s.surfaceContainerLow = at(p.neutral, {96, 10}, b);
    s.surfaceContainer = at(p.neutral, {94, 12}, b);
    s.surfaceContainerHigh = at(p.neutral, {92, 17}, b);
    s.surfaceContainerHighest = at(p.neutral, {90, 22}, b);
    s.surfaceVariant = at(p.neutralVariant, {90, 30}, b);
    s.onSurfaceVariant = at(p.neutralVariant, {30, 80}, b);
    // Copies the finished colour, so it has to come after primary is set.
    s.surfaceTint = s.primary;
    // Dark in a light scheme (20) and light in a dark one (90), with its text at 95 and 20.
    s.inverseSurface = at(p.neutral, {20, 90}, b);
    s.onInverseSurface = at(p.neutral, {95, 20}, b);
    s.outline = at(p.neutralVariant, {50, 60}, b);
    s.outlineVariant = at(p.neutralVariant, {80, 30}, b);
    // Shadow and scrim take tone 0 in both brightnesses, so they do not change with the switch.
    s.shadow = at(p.neutral, {0, 0}, b);
    s.scrim = at(p.neutral, {0, 0}, b);
    return s;
}

ColorScheme ColorScheme::fromSeed(QRgb seed, SchemeVariant variant, Brightness brightness)
{
    // Derives all the palettes anew on each call. A caller that needs both brightnesses of one
    // seed can create the palettes once and call fromPalettes() twice.
    return fromPalettes(SchemePalettes::create(seed, variant), brightness);
}

ColorScheme ColorScheme::fromSettings(const ThemeSettings& settings, Brightness brightness)
{
    return fromSeed(settings.seedColor, settings.variant, brightness);
}

QList<QPair<QString, QColor>> ColorScheme::roles() const
{
    // This list is kept by hand: a role added to the struct has to be added here as well, at the
    // same position, or it is missing from the result. The brightness is not a colour and is left
    // out.
    return {
        {u"primary"_s, primary},
        {u"onPrimary"_s, onPrimary},
        {u"primaryContainer"_s, primaryContainer},
        {u"onPrimaryContainer"_s, onPrimaryContainer},
        {u"inversePrimary"_s, inversePrimary},
        {u"secondary"_s, secondary},
        {u"onSecondary"_s, onSecondary},
        {u"secondaryContainer"_s, secondaryContainer},
        {u"onSecondaryContainer"_s, onSecondaryContainer},
        {u"tertiary"_s, tertiary},
        {u"onTertiary"_s, onTertiary},
        {u"tertiaryContainer"_s, tertiaryContainer},
        {u"onTertiaryContainer"_s, onTertiaryContainer},
        {u"error"_s, error},
        {u"onError"_s, onError},
        {u"errorContainer"_s, errorContainer},
        {u"onErrorContainer"_s, onErrorContainer},
        {u"surface"_s, surface},
        {u"onSurface"_s, onSurface},
        {u"surfaceDim"_s, surfaceDim},
        {u"surfaceBright"_s, surfaceBright},
        {u"surfaceContainerLowest"_s, surfaceContainerLowest},
        {u"surfaceContainerLow"_s, surfaceContainerLow},
        {u"surfaceContainer"_s, surfaceContainer},
        {u"surfaceContainerHigh"_s, surfaceContainerHigh},
        {u"surfaceContainerHighest"_s, surfaceContainerHighest},
        {u"surfaceVariant"_s, surfaceVariant},
        {u"onSurfaceVariant"_s, onSurfaceVariant},
        {u"surfaceTint"_s, surfaceTint},
        {u"inverseSurface"_s, inverseSurface},
        {u"onInverseSurface"_s, onInverseSurface},
        {u"outline"_s, outline},
        {u"outlineVariant"_s, outlineVariant},
        {u"shadow"_s, shadow},
        {u"scrim"_s, scrim},
    };
}
