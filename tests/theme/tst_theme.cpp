// SPDX-License-Identifier: MIT
#include "halvark_theme/app_colors.h"
#include "halvark_theme/app_theme.h"
#include "halvark_theme/cam16.h"
#include "halvark_theme/color_math.h"
#include "halvark_theme/color_scheme.h"
#include "halvark_theme/hct.h"
#include "halvark_theme/inter_font.h"
#include "halvark_theme/scheme_palettes.h"
#include "halvark_theme/theme_controller.h"
#include "halvark_theme/theme_palette.h"
#include "halvark_theme/theme_style_sheet.h"
#include "halvark_theme/tonal_palette.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

// Checks the theme library from the colour maths upwards: CAM16 and HCT conversion, tonal
// palettes, the scheme built from the default seed, app colours, type scale, style sheet and
// palette, and last the controller that puts a theme on the application. Many checks come in
// pairs, where a slot ending in _data fills a table and its partner runs once per row, fetching
// the columns by name. Nearly all slots stand alone. The shared state is one cached set of seed
// palettes and the running application object, which applyToSetsApplicationState changes. The
// metatype declarations let the two enums travel through table columns.
Q_DECLARE_METATYPE(Brightness)
Q_DECLARE_METATYPE(ThemeMode)

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these tests by reflection, so they must stay private slots. A name ending in
    // _data is not run as a test of its own; it is called before the slot with the same stem, and
    // a misspelt stem would leave that test without its rows. Slots run in the order declared
    // here.
    void cam16MatchesPublishedValues_data();
    void cam16MatchesPublishedValues();
    void hctRoundTripsSrgb_data();
    void hctRoundTripsSrgb();
    void hctKeepsToneWhenChromaIsOutOfGamut_data();
    void hctKeepsToneWhenChromaIsOutOfGamut();
    void referencePalettesMatchPublishedTones_data();
    void referencePalettesMatchPublishedTones();
    void seedPalettesRiseInLightness_data();
    void seedPalettesRiseInLightness();
    void expressiveRotatesHues_data();
    void expressiveRotatesHues();
    void seedSchemeFollowsExpressiveHues();
    void seedSchemeKeepsItsColours_data();
    void seedSchemeKeepsItsColours();
    void foregroundsReachContrast_data();
    void foregroundsReachContrast();
    void surfacesStepByBrightness_data();
    void surfacesStepByBrightness();
    void darkSurfaceIsDarkerThanLight();
    void appColorsAreTheDesignedHsl_data();
    void appColorsAreTheDesignedHsl();
    void lightStatusSurfacesAreTheSchemeSurface();
    void appColorsInterpolate();
    void typeScaleSteps_data();
    void typeScaleSteps();
    void styleSheetCarriesThemeColours_data();
    void styleSheetCarriesThemeColours();
    void palettesFollowTheScheme_data();
    void palettesFollowTheScheme();
    void lightAndDarkPalettesDiffer();
    void themeModeResolves_data();
    void themeModeResolves();
    void darkDesktopIsDetected_data();
    void darkDesktopIsDetected();
    void applyHandsOverPaletteAndSheet();
    void applyToSetsApplicationState();
    void interTypefaceIsUsedWhenEmbedded();
};

namespace {

// Wraps a packed colour so that tests can compare name(), which prints #rrggbb in lower case.
// QColor::fromRgb ignores the alpha byte, so only red, green and blue take part in such
// comparisons.
QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

// Shortest way round the colour circle, from 0 to 180 degrees. Callers may pass angles past 360,
// such as a hue plus 240, without wrapping them first.
double hueDistance(double a, double b)
{
    // Hues 350 and 10 differ by 340, and the smaller of 340 and 20 gives 20. Hues 10 and 370
    // differ by 360, which fmod turns into 0. A plain subtraction would fail near the wrap point.
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Palettes of the default seed in the expressive variant. Callers get a reference to one shared
// const object, so no row can alter what the next row sees.
const SchemePalettes& seedPalettes()
{
    // The function-local static is built on the first call and then reused, so the six rows of
    // seedPalettesRiseInLightness share one computation.
    static const SchemePalettes palettes =
        SchemePalettes::create(ThemeSettings{}.seedColor, SchemeVariant::expressive);
    return palettes;
}

} // namespace

void TestTheme::cam16MatchesPublishedValues_data()
{
    // Values streamed into a row must follow the column order and match the column types exactly.
    // That is why whole numbers are written as 100.0 for the double columns and colours are cast
    // to QRgb.
    QTest::addColumn<QRgb>("argb");
    QTest::addColumn<double>("j");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("tone");
    // The first and last numbers are different lightness scales: j is CAM16 lightness, tone is the
    // HCT tone. Red has j 46.445 but tone 53.233, so one cannot stand in for the other.
    QTest::newRow("pure red") << QRgb(0xFFFF0000) << 46.445 << 113.357 << 27.408 << 53.233;
    QTest::newRow("pure green") << QRgb(0xFF00FF00) << 79.331 << 108.410 << 142.139 << 87.737;
    QTest::newRow("pure blue") << QRgb(0xFF0000FF) << 25.465 << 87.230 << 282.788 << 32.303;
    // White is not perfectly neutral in CAM16: it keeps a chroma of 2.869 and therefore a definite
    // hue. Expecting zero chroma here would be wrong.
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << 100.0 << 2.869 << 209.492 << 100.0;
}

void TestTheme::cam16MatchesPublishedValues()
{
    QFETCH(QRgb, argb);
    QFETCH(double, j);
    QFETCH(double, chroma);
    QFETCH(double, hue);
    QFETCH(double, tone);
    const Cam16 cam = Cam16::fromArgb(argb);
    // The reference numbers carry three decimals, so 0.01 leaves room for their rounding while
    // still catching a wrong constant in the conversion. On failure the message shows the computed
    // value.
    QVERIFY2(std::abs(cam.j - j) < 0.01, qPrintable(QString::number(cam.j)));
    QVERIFY2(std::abs(cam.chroma - chroma) < 0.01, qPrintable(QString::number(cam.chroma)));
    QVERIFY2(std::abs(cam.hue - hue) < 0.01, qPrintable(QString::number(cam.hue)));
    // Tone comes from Hct and not from the Cam16 object, so the same row also covers the second
    // conversion path from the packed colour.
    const Hct hct = Hct::fromArgb(argb);
    QVERIFY2(std::abs(hct.tone() - tone) < 0.01, qPrintable(QString::number(hct.tone())));
}

// The rows mix corners of the sRGB cube, greys, near-black and ordinary muted colours. The corners
// sit on the gamut boundary and the greys have almost no chroma to fix a hue, which are the hard
// cases for the solver.
void TestTheme::hctRoundTripsSrgb_data()
{
    QTest::addColumn<QRgb>("argb");
    QTest::newRow("the seed") << QRgb(0xFFA84860);
    QTest::newRow("pure red on the gamut's corner") << QRgb(0xFFFF0000);
    QTest::newRow("pure green") << QRgb(0xFF00FF00);
    QTest::newRow("pure blue") << QRgb(0xFF0000FF);
    QTest::newRow("cyan") << QRgb(0xFF00FFFF);
    QTest::newRow("magenta") << QRgb(0xFFFF00FF);
    QTest::newRow("yellow") << QRgb(0xFFFFFF00);
    QTest::newRow("black") << QRgb(0xFF000000);
    QTest::newRow("white") << QRgb(0xFFFFFFFF);
    QTest::newRow("mid grey") << QRgb(0xFF777777);
    QTest::newRow("near-black blue") << QRgb(0xFF01020A);
    QTest::newRow("pale pink") << QRgb(0xFFFFD9E0);
    QTest::newRow("Material baseline purple") << QRgb(0xFF6750A4);
    QTest::newRow("olive") << QRgb(0xFF808000);
    QTest::newRow("dark teal") << QRgb(0xFF004D40);
    QTest::newRow("orange") << QRgb(0xFFFF9800);
    QTest::newRow("dusty blue") << QRgb(0xFF5B7C99);
}

void TestTheme::hctRoundTripsSrgb()
{
    QFETCH(QRgb, argb);
    const Hct hct = Hct::fromArgb(argb);
    // Converts to hue, chroma and tone, then solves back from those three numbers alone. The
    // original colour is not passed along, so an exact match shows that the solver found it again.
    const Hct back = Hct::from(hct.hue(), hct.chroma(), hct.tone());
    // Names are compared instead of raw values, so a failure prints readable hex. There is no
    // tolerance: being off by one in a single channel fails the row.
    QCOMPARE(rgb(back.argb()).name(), rgb(argb).name());
}

// Each row asks for more chroma than sRGB can show at that tone, for example chroma 120 for a blue
// at tone 90. Something has to give, and the test pins down that it is chroma.
void TestTheme::hctKeepsToneWhenChromaIsOutOfGamut_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");
    QTest::newRow("vivid blue at a light tone") << 282.0 << 120.0 << 90.0;
    QTest::newRow("vivid yellow at a dark tone") << 100.0 << 150.0 << 20.0;
    QTest::newRow("vivid red at tone 50") << 27.0 << 200.0 << 50.0;
    QTest::newRow("green near black") << 140.0 << 80.0 << 5.0;
}

void TestTheme::hctKeepsToneWhenChromaIsOutOfGamut()
{
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);
    const Hct hct = Hct::from(hue, chroma, tone);
    // Tone must survive, because the contrast between scheme roles rests on it. Half a unit covers
    // the rounding to 8-bit channels.
    QVERIFY2(std::abs(hct.tone() - tone) < 0.5, qPrintable(QString::number(hct.tone())));
    // Chroma has to drop below the request, or the row would not be out of gamut at all. The next
    // check keeps the solver from giving up and returning a grey, which would also hold the tone.
    QVERIFY(hct.chroma() < chroma);
    QVERIFY(hct.chroma() > 5.0);
    // Hue gets a wider margin than tone, since one 8-bit step can turn the hue noticeably in very
    // dark or pale colours.
    QVERIFY2(hueDistance(hct.hue(), hue) < 3.0, qPrintable(QString::number(hct.hue())));
}

void TestTheme::referencePalettesMatchPublishedTones_data()
{
    // Published tone tables: the palette of pure blue at its own hue and chroma, and the
    // error palette (hue 25, chroma 84) every Material scheme shares.
    const Hct blue = Hct::fromArgb(0xFF0000FF);
    QTest::addColumn<double>("paletteHue");
    QTest::addColumn<double>("paletteChroma");
    QTest::addColumn<int>("tone");
    QTest::addColumn<QString>("expected");
    const QList<QPair<int, QString>> blueTones{
        {100, u"#ffffff"_s}, {95, u"#f1efff"_s}, {90, u"#e0e0ff"_s}, {80, u"#bec2ff"_s},
        {70, u"#9da3ff"_s},  {60, u"#7c84ff"_s}, {50, u"#5a64ff"_s}, {40, u"#343dff"_s},
        {30, u"#0000ef"_s},  {20, u"#0001ac"_s}, {10, u"#00006e"_s}, {0, u"#000000"_s},
    };
    // Hue and chroma come straight from the conversion of pure blue instead of typed-in decimals,
    // so no rounding of the inputs can shift the expected hex values. addRow formats its name like
    // printf, giving names such as "blue tone 40".
    for (const auto& [tone, expected] : blueTones)
        QTest::addRow("blue tone %d", tone) << blue.hue() << blue.chroma() << tone << expected;
    const QList<QPair<int, QString>> errorTones{
        {90, u"#ffdad6"_s}, {80, u"#ffb4ab"_s}, {40, u"#ba1a1a"_s},
        {30, u"#93000a"_s}, {20, u"#690005"_s}, {10, u"#410002"_s},
    };
    for (const auto& [tone, expected] : errorTones)
        QTest::addRow("error tone %d", tone) << 25.0 << 84.0 << tone << expected;
}

void TestTheme::referencePalettesMatchPublishedTones()
{
    QFETCH(double, paletteHue);
    QFETCH(double, paletteChroma);
    QFETCH(int, tone);
    QFETCH(QString, expected);
    // Builds the palette from hue and chroma only, then asks for one tone. Expected strings must
    // be lower-case #rrggbb, because the comparison is on text.
    QCOMPARE(rgb(TonalPalette(paletteHue, paletteChroma).tone(tone)).name(), expected);
}

void TestTheme::seedPalettesRiseInLightness_data()
{
    QTest::addColumn<int>("which");
    // The position in this list is the index passed to the test, so the order must match the
    // palettes array in seedPalettesRiseInLightness. Swapping two entries in only one place would
    // report failures under the wrong name.
    const std::array names{"primary", "secondary",       "tertiary",
                           "neutral", "neutral variant", "error"};
    for (int i = 0; i < int(names.size()); ++i)
        QTest::newRow(names[i]) << i;
}

void TestTheme::seedPalettesRiseInLightness()
{
    QFETCH(int, which);
    const SchemePalettes& p = seedPalettes();
    const std::array palettes{p.primary, p.secondary,      p.tertiary,
                              p.neutral, p.neutralVariant, p.error};
    const TonalPalette& palette = palettes[which];
    // Starts below zero so that tone 0, whose L* is about 0, passes the strictly greater check on
    // the first step.
    double previous = -1.0;
    // Samples 21 tones from 0 to 100. A failed QVERIFY2 leaves the function, so a row reports only
    // the first bad tone.
    for (int tone = 0; tone <= 100; tone += 5) {
        const double lstar = color_math::lstarFromArgb(palette.tone(tone));
        QVERIFY2(lstar > previous, qPrintable(u"tone %1"_s.arg(tone)));
        // A tone is meant to be the L* of its colour, so tone 40 must measure between 39.4 and
        // 40.6. The margin absorbs 8-bit rounding. This also rules out a palette that rises
        // steadily but on the wrong scale.
        QVERIFY2(std::abs(lstar - tone) < 0.6,
                 qPrintable(u"tone %1 is L* %2"_s.arg(tone).arg(lstar)));
        previous = lstar;
    }
}

void TestTheme::expressiveRotatesHues_data()
{
    QTest::addColumn<double>("sourceHue");
    QTest::addColumn<double>("secondaryHue");
    QTest::addColumn<double>("tertiaryHue");
    // The two expected hues are the source plus the turns named in the row: 10 + 45 = 55 and 10 +
    // 120 = 130. The primary turn is the same for all rows and is checked in the test body.
    QTest::newRow("a red below 21 turns by 45 and 120") << 10.0 << 55.0 << 130.0;
    QTest::newRow("an orange between 21 and 51 turns by 95 and 120") << 30.0 << 125.0 << 150.0;
    QTest::newRow("a yellow between 51 and 121 turns by 45 and 20") << 100.0 << 145.0 << 120.0;
    QTest::newRow("a green between 121 and 151 turns by 20 and 45") << 130.0 << 150.0 << 175.0;
    QTest::newRow("a teal between 151 and 191 turns by 45 and 20") << 170.0 << 215.0 << 190.0;
    QTest::newRow("a blue between 191 and 271 turns by 90 and 15") << 250.0 << 340.0 << 265.0;
    QTest::newRow("a violet between 271 and 321 turns by 45 and 20") << 300.0 << 345.0 << 320.0;
    // Covers the wrap: 340 + 45 = 385 becomes 25, and 340 + 120 = 460 becomes 100.
    QTest::newRow("a magenta above 321 wraps past 360") << 340.0 << 25.0 << 100.0;
    // This row takes the early exit in the test, so its two expected hues are not compared with
    // the palettes.
    QTest::newRow("a hue exactly on a bound is not turned") << 121.0 << 121.0 << 121.0;
}

void TestTheme::expressiveRotatesHues()
{
    QFETCH(double, sourceHue);
    QFETCH(double, secondaryHue);
    QFETCH(double, tertiaryHue);
    // A grey-free colour with the wanted hue; its exact chroma does not matter.
    const Hct source = Hct::from(sourceHue, 30.0, 50.0);
    const SchemePalettes palettes = SchemePalettes::expressive(source);
    const double actual = source.hue();
    // The palettes are derived from the hue the colour really has, not the one asked for. If 10
    // comes back as 10.3, the shift is 0.3 and the secondary hue is expected at 55.3. Without this
    // correction the 1e-9 checks below could not hold.
    const double shift = actual - sourceHue; // 8-bit rounding moves the hue a little
    // A bounded shift keeps the source in its intended hue range. Apart from the 121 row, the rows
    // lie at least 9 degrees from a bound, so less than 1 degree cannot move them into another
    // range.
    QVERIFY(std::abs(shift) < 1.0);
    // Primary turns by 240 whatever the source hue is. The sum may pass 360, which hueDistance
    // folds back.
    QVERIFY2(hueDistance(palettes.primary.hue(), actual + 240.0) < 1e-9,
             qPrintable(QString::number(palettes.primary.hue())));
    QCOMPARE(palettes.primary.chroma(), 40.0);
    // Rounding could push a source at 121 to either side of the bound, where the turn would be 45
    // or 20, so this row cannot be judged through the palettes. The literal comparison is exact
    // because the value comes unchanged from the table.
    if (sourceHue == 121.0) {
        // Exercise the bound on the exact value, not on the rounded colour.
        constexpr std::array<double, 9> hues{0, 21, 51, 121, 151, 191, 271, 321, 360};
        constexpr std::array<double, 9> turns{45, 95, 45, 20, 45, 90, 45, 45, 45};
        // With 121 as both a bound and the input, the hue must come back as it went in. A
        // comparison that included either end would return 166 or 141 instead.
        QCOMPARE(SchemePalettes::rotatedHue(121.0, hues, turns), 121.0);
        return;
    }
    QVERIFY2(hueDistance(palettes.secondary.hue(), secondaryHue + shift) < 1e-9,
             qPrintable(QString::number(palettes.secondary.hue())));
    QVERIFY2(hueDistance(palettes.tertiary.hue(), tertiaryHue + shift) < 1e-9,
             qPrintable(QString::number(palettes.tertiary.hue())));
    // These chromas are fixed by the variant and do not follow the source, which was requested
    // with chroma 30. The palettes keep the numbers they were given, so no rounding margin is
    // needed.
    QCOMPARE(palettes.secondary.chroma(), 24.0);
    QCOMPARE(palettes.tertiary.chroma(), 32.0);
    QCOMPARE(palettes.neutral.chroma(), 8.0);
    QCOMPARE(palettes.neutralVariant.chroma(), 12.0);
    // The neutrals are tinted as well: their hue sits 15 degrees past the source.
    QVERIFY(hueDistance(palettes.neutral.hue(), actual + 15.0) < 1e-9);
}

void TestTheme::seedSchemeFollowsExpressiveHues()
{
    const Hct seed = Hct::fromArgb(0xFFA84860);
    // The seed is a rose red: below 21 degrees on the CAM16 circle.
    QVERIFY2(seed.hue() > 0.0 && seed.hue() < 21.0, qPrintable(QString::number(seed.hue())));
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        const ColorScheme s = ColorScheme::fromSettings(ThemeSettings{}, b);
        const Hct primary = Hct::fromArgb(s.primary.rgb());
        // The hue is read back from a finished 8-bit colour here, so the margin is 2 degrees,
        // unlike the 1e-9 used on the palettes themselves.
        QVERIFY2(hueDistance(primary.hue(), seed.hue() + 240.0) < 2.0,
                 qPrintable(QString::number(primary.hue())));
        QVERIFY2(std::abs(primary.chroma() - 40.0) < 1.5,
                 qPrintable(QString::number(primary.chroma())));
        // The primary role takes tone 40 in light mode and 80 in dark mode, so it stands out from
        // the surface in both.
        QVERIFY(std::abs(primary.tone() - (b == Brightness::dark ? 80.0 : 40.0)) < 0.6);
        const Hct tertiary = Hct::fromArgb(s.tertiary.rgb());
        QVERIFY(hueDistance(tertiary.hue(), seed.hue() + 120.0) < 2.0);
        const Hct secondary = Hct::fromArgb(s.secondary.rgb());
        QVERIFY(hueDistance(secondary.hue(), seed.hue() + 45.0) < 2.0);
        QCOMPARE(s.surfaceTint, s.primary);
    }
}

void TestTheme::seedSchemeKeepsItsColours_data()
{
    // What the seed gives today; a change here changes every window's look.
    QTest::addColumn<Brightness>("brightness");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("expected");
    const auto light = Brightness::light;
    const auto dark = Brightness::dark;
    // Expected values are a snapshot of the default settings. Changing the seed, the variant or a
    // role's tone will break rows here even when the other checks still hold, so update them only
    // for an intended change of look.
    QTest::newRow("light primary") << light << u"primary"_s << u"#1e6392"_s;
    QTest::newRow("light secondary container") << light << u"secondaryContainer"_s << u"#ffdbc7"_s;
    QTest::newRow("light surface") << light << u"surface"_s << u"#fff8f7"_s;
    QTest::newRow("light outline variant") << light << u"outlineVariant"_s << u"#dfbfbd"_s;
    QTest::newRow("dark primary") << dark << u"primary"_s << u"#93ccff"_s;
    QTest::newRow("dark tertiary") << dark << u"tertiary"_s << u"#bace8c"_s;
    QTest::newRow("dark surface") << dark << u"surface"_s << u"#1c1010"_s;
    QTest::newRow("dark surface container") << dark << u"surfaceContainer"_s << u"#291c1c"_s;
}

void TestTheme::seedSchemeKeepsItsColours()
{
    QFETCH(Brightness, brightness);
    QFETCH(QString, role);
    QFETCH(QString, expected);
    QString actual;
    for (const auto& [name, color] :
         ColorScheme::fromSettings(ThemeSettings{}, brightness).roles()) {
        // Roles are looked up by name. If no role matches, actual stays empty and the comparison
        // fails, so a renamed role cannot slip through.
        if (name == role)
            actual = color.name();
    }
    QCOMPARE(actual, expected);
}

void TestTheme::foregroundsReachContrast_data()
{
    QTest::addColumn<Brightness>("brightness");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("foreground");
    const QList<QPair<QString, QString>> pairs{
        {u"primary"_s, u"onPrimary"_s},
        {u"primaryContainer"_s, u"onPrimaryContainer"_s},
        {u"secondary"_s, u"onSecondary"_s},
        {u"secondaryContainer"_s, u"onSecondaryContainer"_s},
        {u"tertiary"_s, u"onTertiary"_s},
        {u"tertiaryContainer"_s, u"onTertiaryContainer"_s},
        {u"error"_s, u"onError"_s},
        {u"errorContainer"_s, u"onErrorContainer"_s},
        {u"surface"_s, u"onSurface"_s},
        {u"surfaceContainerHighest"_s, u"onSurface"_s},
        {u"surfaceContainerHigh"_s, u"onSurfaceVariant"_s},
        {u"inverseSurface"_s, u"onInverseSurface"_s},
    };
    // Crosses the 12 pairs with both modes, giving 24 rows. Building the names from mode and roles
    // keeps them unique and tells which pair failed.
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        const QString mode = b == Brightness::dark ? u"dark"_s : u"light"_s;
        for (const auto& [background, foreground] : pairs) {
            QTest::addRow("%s: %s on %s", qPrintable(mode), qPrintable(foreground),
                          qPrintable(background))
                << b << background << foreground;
        }
    }
}

void TestTheme::foregroundsReachContrast()
{
    QFETCH(Brightness, brightness);
    QFETCH(QString, background);
    QFETCH(QString, foreground);
    const auto roles = ColorScheme::fromSettings(ThemeSettings{}, brightness).roles();
    QColor back;
    QColor fore;
    for (const auto& [name, color] : roles) {
        if (name == background)
            back = color;
        if (name == foreground)
            fore = color;
    }
    // A default-constructed QColor is invalid, so this catches a role name that matched nothing
    // before a meaningless ratio is computed from it.
    QVERIFY(back.isValid() && fore.isValid());
    const double ratio = color_math::contrastRatio(back.rgb(), fore.rgb());
    // 4.5 to 1 is the WCAG AA minimum for normal-sized text. It is applied to all pairs, including
    // the muted onSurfaceVariant.
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
}

void TestTheme::surfacesStepByBrightness_data()
{
    QTest::addColumn<Brightness>("brightness");
    QTest::newRow("light: containers darken from lowest to highest") << Brightness::light;
    QTest::newRow("dark: containers lighten from lowest to highest") << Brightness::dark;
}

void TestTheme::surfacesStepByBrightness()
{
    QFETCH(Brightness, brightness);
    const ColorScheme s = ColorScheme::fromSettings(ThemeSettings{}, brightness);
    // Order matters: the loop compares neighbours, so the list must run from lowest to highest
    // container.
    const std::array steps{s.surfaceContainerLowest, s.surfaceContainerLow, s.surfaceContainer,
                           s.surfaceContainerHigh, s.surfaceContainerHighest};
    // Starts at 1 so that each step has a predecessor, which gives four comparisons for five
    // surfaces. They are strict, so two equal neighbours fail as well.
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const double before = color_math::lstarFromArgb(steps[i - 1].rgb());
        const double after = color_math::lstarFromArgb(steps[i].rgb());
        if (brightness == Brightness::light)
            QVERIFY(after < before);
        else
            QVERIFY(after > before);
    }
}

void TestTheme::darkSurfaceIsDarkerThanLight()
{
    const ColorScheme light = ColorScheme::fromSettings(ThemeSettings{}, Brightness::light);
    const ColorScheme dark = ColorScheme::fromSettings(ThemeSettings{}, Brightness::dark);
    // L* ends at 100, so a gap of 80 forces the dark surface below 20 and the light one above 80.
    // The text check that follows demands the reverse order with a gap of 70.
    QVERIFY(color_math::lstarFromArgb(dark.surface.rgb()) <
            color_math::lstarFromArgb(light.surface.rgb()) - 80.0);
    QVERIFY(color_math::lstarFromArgb(dark.onSurface.rgb()) >
            color_math::lstarFromArgb(light.onSurface.rgb()) + 70.0);
    QVERIFY(light != dark);
}

void TestTheme::appColorsAreTheDesignedHsl_data()
{
    QTest::addColumn<Brightness>("brightness");
    // Index into the fields array of appColorsAreTheDesignedHsl. Even numbers and odd numbers have
    // no meaning of their own; 0 to 3 are the warning colours and 4 to 7 the success colours.
    QTest::addColumn<int>("field");
    QTest::addColumn<double>("alpha");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("saturation");
    QTest::addColumn<double>("lightness");
    const auto dark = Brightness::dark;
    const auto light = Brightness::light;
    QTest::newRow("dark warning") << dark << 0 << 1.0 << 45.0 << 0.8 << 0.5;
    QTest::newRow("dark warningSurface") << dark << 1 << 1.0 << 45.0 << 0.3 << 0.1;
    // The dark containers are the base colour at 10 % opacity, with the same hue, saturation and
    // lightness as the row for field 0. The light containers are opaque colours of their own.
    QTest::newRow("dark warningContainer") << dark << 2 << 0.1 << 45.0 << 0.8 << 0.5;
    QTest::newRow("dark onWarningContainer") << dark << 3 << 1.0 << 45.0 << 0.75 << 0.65;
    QTest::newRow("dark success") << dark << 4 << 1.0 << 160.0 << 0.7 << 0.52;
    QTest::newRow("dark successSurface") << dark << 5 << 1.0 << 160.0 << 0.3 << 0.08;
    QTest::newRow("dark successContainer") << dark << 6 << 0.1 << 160.0 << 0.7 << 0.52;
    QTest::newRow("dark onSuccessContainer") << dark << 7 << 1.0 << 160.0 << 0.65 << 0.7;
    // The light rows leave out fields 1 and 5. Those two surfaces come from the scheme and have no
    // fixed HSL values; lightStatusSurfacesAreTheSchemeSurface covers them.
    QTest::newRow("light warning") << light << 0 << 1.0 << 45.0 << 0.9 << 0.28;
    QTest::newRow("light warningContainer") << light << 2 << 1.0 << 45.0 << 0.8 << 0.92;
    QTest::newRow("light onWarningContainer") << light << 3 << 1.0 << 45.0 << 0.85 << 0.22;
    QTest::newRow("light success") << light << 4 << 1.0 << 160.0 << 0.7 << 0.35;
    QTest::newRow("light successContainer") << light << 6 << 1.0 << 160.0 << 0.6 << 0.92;
    QTest::newRow("light onSuccessContainer") << light << 7 << 1.0 << 160.0 << 0.7 << 0.22;
}

void TestTheme::appColorsAreTheDesignedHsl()
{
    QFETCH(Brightness, brightness);
    QFETCH(int, field);
    QFETCH(double, alpha);
    QFETCH(double, hue);
    QFETCH(double, saturation);
    QFETCH(double, lightness);
    const AppColors c = AppTheme::buildTheme(brightness, {}, u"Sans"_s).appColors;
    // The order has to match the field numbers in the data table. A new colour belongs at the end,
    // or all later rows would test the wrong one.
    const std::array fields{c.warning, c.warningSurface, c.warningContainer, c.onWarningContainer,
                            c.success, c.successSurface, c.successContainer, c.onSuccessContainer};
    const QColor color = fields[field].toHsl();
    QVERIFY2(std::abs(color.alphaF() - alpha) < 0.005, qPrintable(QString::number(color.alphaF())));
    // QColor reports hue as a fraction of the circle, so 45 degrees arrives as 0.125 and is scaled
    // back by 360. The margins differ because rounding disturbs hue and saturation of dark or pale
    // colours more than their lightness.
    QVERIFY2(std::abs(color.hslHueF() * 360.0 - hue) < 1.0,
             qPrintable(QString::number(color.hslHueF() * 360.0)));
    QVERIFY2(std::abs(color.hslSaturationF() - saturation) < 0.01,
             qPrintable(QString::number(color.hslSaturationF())));
    QVERIFY2(std::abs(color.lightnessF() - lightness) < 0.005,
             qPrintable(QString::number(color.lightnessF())));
}

void TestTheme::lightStatusSurfacesAreTheSchemeSurface()
{
    const AppTheme light = AppTheme::buildTheme(Brightness::light, {}, u"Sans"_s);
    QCOMPARE(light.appColors.warningSurface, light.scheme.surface);
    QCOMPARE(light.appColors.successSurface, light.scheme.surface);
    const AppTheme dark = AppTheme::buildTheme(Brightness::dark, {}, u"Sans"_s);
    // Dark mode has its own tinted status surface, so equality with the scheme surface must hold
    // in light mode only.
    QVERIFY(dark.appColors.warningSurface != dark.scheme.surface);
}

void TestTheme::appColorsInterpolate()
{
    const AppColors light = AppTheme::buildTheme(Brightness::light, {}, u"Sans"_s).appColors;
    const AppColors dark = AppColors::dark();
    // Both ends must be exact, so a finished transition leaves precisely the target colours and
    // compares equal to them.
    QCOMPARE(AppColors::lerp(light, dark, 0.0), light);
    QCOMPARE(AppColors::lerp(light, dark, 1.0), dark);
    const AppColors half = AppColors::lerp(light, dark, 0.5);
    // The midpoint is the plain average of a channel. For the container's alpha below, light 1.0
    // and dark 0.1 give 0.55, which shows that opacity is blended along with the colour.
    QVERIFY(std::abs(half.warning.redF() - (light.warning.redF() + dark.warning.redF()) / 2) <
            0.002);
    QVERIFY(std::abs(half.successContainer.alphaF() -
                     (light.successContainer.alphaF() + dark.successContainer.alphaF()) / 2) <
            0.002);
    // Guards against a field that is copied from one end instead of being blended.
    QVERIFY(half.onSuccessContainer != light.onSuccessContainer);
    QVERIFY(half.onSuccessContainer != dark.onSuccessContainer);
}

void TestTheme::typeScaleSteps_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("weight");
    QTest::addColumn<double>("spacing");
    QTest::newRow("title large 22 for page headers") << u"titleLarge"_s << 22.0 << 400 << 0.0;
    QTest::newRow("title medium 16 semibold") << u"titleMedium"_s << 16.0 << 600 << 0.0;
    QTest::newRow("title small 14 semibold") << u"titleSmall"_s << 14.0 << 600 << 0.0;
    QTest::newRow("body large 14") << u"bodyLarge"_s << 14.0 << 400 << 0.0;
    QTest::newRow("body medium 13") << u"bodyMedium"_s << 13.0 << 400 << 0.0;
    QTest::newRow("body small 12") << u"bodySmall"_s << 12.0 << 400 << 0.0;
    QTest::newRow("label large 13 medium") << u"labelLarge"_s << 13.0 << 500 << 0.0;
    QTest::newRow("label medium 12 medium, spaced 0.5") << u"labelMedium"_s << 12.0 << 500 << 0.5;
    QTest::newRow("label small 11 medium") << u"labelSmall"_s << 11.0 << 500 << 0.0;
}

void TestTheme::typeScaleSteps()
{
    QFETCH(QString, name);
    QFETCH(double, points);
    QFETCH(int, weight);
    QFETCH(double, spacing);
    const AppTheme theme = AppTheme::buildTheme(Brightness::light, {}, u"Inter"_s);
    const TypeScale& t = theme.typeScale;
    // Maps the names used in the table and in the style sheet's textStyle selector to the struct
    // members.
    const QHash<QString, TextStyle> styles{
        {u"titleLarge"_s, t.titleLarge}, {u"titleMedium"_s, t.titleMedium},
        {u"titleSmall"_s, t.titleSmall}, {u"bodyLarge"_s, t.bodyLarge},
        {u"bodyMedium"_s, t.bodyMedium}, {u"bodySmall"_s, t.bodySmall},
        {u"labelLarge"_s, t.labelLarge}, {u"labelMedium"_s, t.labelMedium},
        {u"labelSmall"_s, t.labelSmall},
    };
    // QHash::value returns a default TextStyle for an unknown key, so a mistyped name is caught
    // here instead of failing later with confusing sizes.
    QVERIFY(styles.contains(name));
    const QFont font = styles.value(name).font(theme.fontFamily);
    QCOMPARE(font.pointSizeF(), points);
    QCOMPARE(static_cast<int>(font.weight()), weight);
    QCOMPARE(font.letterSpacing(), spacing);
    QCOMPARE(font.family(), u"Inter"_s);
    // Rebuilds the start of the rule as text, so the line break and the four-space indent must
    // match the sheet exactly. For titleMedium it reads font-size: 16pt and font-weight: 600, as
    // arg prints 16.0 without decimals. This ties the sheet to the same numbers as the QFont.
    const QString rule =
        u"QLabel[textStyle=\"%1\"] {\n    font-size: %2pt;\n    font-weight: %3;"_s.arg(name)
            .arg(points)
            .arg(weight);
    QVERIFY2(theme.styleSheet().contains(rule), qPrintable(rule));
}

void TestTheme::styleSheetCarriesThemeColours_data()
{
    QTest::addColumn<Brightness>("brightness");
    QTest::newRow("light") << Brightness::light;
    QTest::newRow("dark") << Brightness::dark;
}

void TestTheme::styleSheetCarriesThemeColours()
{
    QFETCH(Brightness, brightness);
    const AppTheme theme = AppTheme::buildTheme(brightness, {}, u"Sans"_s);
    const QString sheet = theme.styleSheet();
    const AppColors& c = theme.appColors;
    // Both sides format colours with cssColor, so this proves that the colour is present in the
    // sheet, not that its notation is right or that it sits in the proper rule.
    for (const QColor& color :
         {c.warning, c.warningSurface, c.warningContainer, c.onWarningContainer, c.success,
          c.successSurface, c.successContainer, c.onSuccessContainer})
        QVERIFY2(sheet.contains(cssColor(color)), qPrintable(cssColor(color)));
    // Panel borders are the base colour at 40 %.
    QVERIFY(sheet.contains(cssColor(withAlpha(c.warning, 0.4))));
    QVERIFY(sheet.contains(cssColor(withAlpha(c.success, 0.4))));
    for (const QColor& color : {theme.scheme.primary, theme.scheme.onPrimary, theme.scheme.surface,
                                theme.scheme.surfaceContainer, theme.scheme.surfaceContainerHigh,
                                theme.scheme.outlineVariant, theme.scheme.onSurfaceVariant,
                                theme.scheme.secondaryContainer})
        QVERIFY2(sheet.contains(cssColor(color)), qPrintable(cssColor(color)));
    for (const QString& role : {u"card"_s, u"sidebar"_s, u"palettePanel"_s, u"chip"_s, u"filled"_s,
                                u"warningPanel"_s, u"successPanel"_s})
        QVERIFY2(sheet.contains(u"[themeRole=\"%1\"]"_s.arg(role)), qPrintable(role));
    // Looks for a brace directly followed by a letter, as in {primary}, which would be a template
    // name that was never filled in. Ordinary rules have a line break after the brace, so they do
    // not match.
    const QRegularExpression placeholder(u"\\{[A-Za-z]"_s);
    QVERIFY2(!placeholder.match(sheet).hasMatch(), qPrintable(placeholder.match(sheet).captured()));
    // Unequal counts mean a rule was cut off or left open, which can make Qt reject the sheet when
    // parsing it.
    QCOMPARE(sheet.count(u'{'), sheet.count(u'}'));
}

void TestTheme::palettesFollowTheScheme_data()
{
    QTest::addColumn<Brightness>("brightness");
    QTest::newRow("light") << Brightness::light;
    QTest::newRow("dark") << Brightness::dark;
}

void TestTheme::palettesFollowTheScheme()
{
    QFETCH(Brightness, brightness);
    const AppTheme theme = AppTheme::buildTheme(brightness, {}, u"Sans"_s);
    const QPalette palette = theme.palette();
    // Each palette role is compared with the scheme role it is filled from, so widgets drawn from
    // the palette agree with those styled by the sheet.
    QCOMPARE(palette.color(QPalette::Window), theme.scheme.surface);
    QCOMPARE(palette.color(QPalette::WindowText), theme.scheme.onSurface);
    QCOMPARE(palette.color(QPalette::Base), theme.scheme.surfaceContainerLowest);
    QCOMPARE(palette.color(QPalette::Highlight), theme.scheme.primary);
    QCOMPARE(palette.color(QPalette::HighlightedText), theme.scheme.onPrimary);
    QCOMPARE(palette.color(QPalette::ToolTipBase), theme.scheme.surfaceContainerHigh);
    // Disabled text must differ from normal text, or a disabled control would look usable.
    QVERIFY(palette.color(QPalette::Disabled, QPalette::Text) != theme.scheme.onSurface);
    // Closes the loop: a palette made by the theme must be recognised by the controller as the
    // brightness it was made for.
    QCOMPARE(ThemeController::isDarkPalette(palette), brightness == Brightness::dark);
}

void TestTheme::lightAndDarkPalettesDiffer()
{
    const QPalette light = AppTheme::buildTheme(Brightness::light, {}, u"Sans"_s).palette();
    const QPalette dark = AppTheme::buildTheme(Brightness::dark, {}, u"Sans"_s).palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Text,
                                     QPalette::WindowText, QPalette::Highlight})
        QVERIFY(light.color(role) != dark.color(role));
    // Being different is not enough; the lightness order also catches light and dark being
    // swapped.
    QVERIFY(light.color(QPalette::Window).lightnessF() > dark.color(QPalette::Window).lightnessF());
    QVERIFY(light.color(QPalette::Base).lightnessF() > dark.color(QPalette::Base).lightnessF());
}

void TestTheme::themeModeResolves_data()
{
    QTest::addColumn<ThemeMode>("mode");
    QTest::addColumn<bool>("systemIsDark");
    QTest::addColumn<Brightness>("expected");
    // The four rows show that the desktop flag counts only in system mode. In the two fixed modes
    // it is set to the opposite of the expected result, so a resolver that followed it would fail.
    QTest::newRow("system follows a light desktop")
        << ThemeMode::system << false << Brightness::light;
    QTest::newRow("system follows a dark desktop") << ThemeMode::system << true << Brightness::dark;
    QTest::newRow("light stays light on a dark desktop")
        << ThemeMode::light << true << Brightness::light;
    QTest::newRow("dark stays dark on a light desktop")
        << ThemeMode::dark << false << Brightness::dark;
}

void TestTheme::themeModeResolves()
{
    QFETCH(ThemeMode, mode);
    QFETCH(bool, systemIsDark);
    QFETCH(Brightness, expected);
    QCOMPARE(ThemeController::resolve(mode, systemIsDark), expected);
    const ThemeController controller({}, u"Sans"_s);
    // themeFor must make the same choice as the static resolve, so that both entry points agree on
    // the mode.
    QCOMPARE(controller.themeFor(mode, systemIsDark).brightness(), expected);
}

void TestTheme::darkDesktopIsDetected_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<bool>("dark");
    QTest::newRow("Breeze light window") << QColor(0xEF, 0xF0, 0xF1) << false;
    QTest::newRow("Breeze dark window") << QColor(0x31, 0x36, 0x3B) << true;
    QTest::newRow("Adwaita dark window") << QColor(0x24, 0x24, 0x24) << true;
    QTest::newRow("white") << QColor(Qt::white) << false;
}

void TestTheme::darkDesktopIsDetected()
{
    QFETCH(QColor, window);
    QFETCH(bool, dark);
    QPalette palette;
    // Sets the window colour for all colour groups. The other roles keep their defaults, so the
    // window colour is the only input that differs between rows.
    palette.setColor(QPalette::Window, window);
    QCOMPARE(ThemeController::isDarkPalette(palette), dark);
}

void TestTheme::applyHandsOverPaletteAndSheet()
{
    const ThemeController controller({}, u"Sans"_s);
    QPalette applied;
    QString sheet;
    int calls = 0;
    const AppTheme& chosen =
        controller.apply(ThemeMode::dark, false, [&](const QPalette& p, const QString& s) {
            applied = p;
            sheet = s;
            ++calls;
        });
    // Exactly one call: a second one would make an application restyle all its widgets twice.
    QCOMPARE(calls, 1);
    QCOMPARE(chosen.brightness(), Brightness::dark);
    // The desktop flag passed in was false, so getting the dark surface shows that the explicit
    // mode won.
    QCOMPARE(applied.color(QPalette::Window), controller.theme(Brightness::dark).scheme.surface);
    QCOMPARE(sheet, controller.theme(Brightness::dark).styleSheet());
    QVERIFY(sheet != controller.theme(Brightness::light).styleSheet());
}

void TestTheme::applyToSetsApplicationState()
{
    // The application object is created by the test main at the end. The cast confirms that it is
    // at least a GUI application, since a plain core application has no palette or font.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QVERIFY(app != nullptr);
    ThemeController controller({}, u"Sans"_s);
    const AppTheme& light = controller.applyTo(*app, ThemeMode::light);
    QCOMPARE(light.brightness(), Brightness::light);
    QCOMPARE(QGuiApplication::palette().color(QPalette::Window), light.scheme.surface);
    // The application font is the 13 point step, the same size typeScaleSteps expects for body
    // medium.
    QCOMPARE(QGuiApplication::font().pointSizeF(), 13.0);
    // Only QApplication declares a styleSheet property. On a plain QGuiApplication, setProperty
    // would quietly create a dynamic property of that name, so the other branch checks that none
    // was added.
    if (app->metaObject()->indexOfProperty("styleSheet") >= 0)
        QCOMPARE(app->property("styleSheet").toString(), light.styleSheet());
    else
        QVERIFY(app->dynamicPropertyNames().isEmpty()); // no stray property on a GUI-only app

    // "system" now reads the palette from before the first apply, not our own light one.
    const AppTheme& dark = controller.applyTo(*app, ThemeMode::system, true);
    QCOMPARE(dark.brightness(), Brightness::dark);
    QCOMPARE(QGuiApplication::palette().color(QPalette::Window), dark.scheme.surface);
    // Without the override the controller has to decide by itself. The live palette is now our own
    // dark one, so reading it would give dark; a light result proves that the remembered desktop
    // palette was used. The order of the three calls is therefore essential.
    const AppTheme& followed = controller.applyTo(*app, ThemeMode::system);
    QCOMPARE(followed.brightness(), Brightness::light); // the offscreen desktop is light
}

void TestTheme::interTypefaceIsUsedWhenEmbedded()
{
    const QString family = InterFont::family();
    // Checked before the possible skip, because a usable family name is required with or without
    // the embedded font.
    QVERIFY(!family.isEmpty());
    if (!InterFont::isEmbedded())
        QSKIP("built without the Inter font files; the system sans font stands in");
    // Checks the files on their own, so a missing resource is reported by its path and not just as
    // a wrong family name.
    for (const QString& path : InterFont::resourcePaths())
        QVERIFY2(QFile::exists(path), qPrintable(path));
    QCOMPARE(family, u"Inter"_s);
    // No family is passed here, unlike in the other tests, so this covers the default that
    // buildTheme picks.
    QCOMPARE(AppTheme::buildTheme(Brightness::light).fontFamily, u"Inter"_s);
}

// Generates main with an application object that suits the Qt modules in use, QApplication with
// Widgets and QGuiApplication with only Gui. The moc include after it is needed because a class
// with Q_OBJECT is defined in a .cpp file; without it the build fails at link time.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
