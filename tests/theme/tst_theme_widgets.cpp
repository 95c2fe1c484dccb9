// SPDX-License-Identifier: MIT
#include "halvark_theme/app_theme.h"
#include "halvark_theme/theme_controller.h"
#include "halvark_theme/theme_icons.h"
#include "halvark_theme/theme_palette.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>

using namespace Qt::StringLiterals;

// Paints real widgets and icons under the light and dark themes and compares the resulting pixels,
// fonts and style sheets with the theme's own values. The application style sheet and palette and
// the message handler belong to the whole process, so the tests meet through qApp and g_warnings,
// and cleanup() resets the sheet and the list between runs. The widget test sets the theme by hand
// to catch style sheet complaints from the first moment; the others go through ThemeController,
// and two of them read icon colours back with inkOf().
Q_DECLARE_METATYPE(Brightness)
Q_DECLARE_METATYPE(ThemeMode)

// The style sheet as widgets see it: it must parse, and the hooks must paint the roles.
class TestThemeWidgets : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void hooksPaintTheirRoles_data();
    void hooksPaintTheirRoles();
    void applyToSetsTheApplicationStyleSheet();
    void everyIconIsBundledAndDrawnInItsRole();
    void anIconMadeEarlierFollowsAThemeChange();
};

namespace {

// Global because a Qt message handler is a plain function and has no object to keep state in.
QStringList g_warnings;

// While installed this replaces the previous handler, so messages that fail the filter are
// dropped, not passed on.
void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Only the style sheet's complaints; the offscreen plugin has its own chatter.
    const bool aboutStyle = message.contains(u"stylesheet"_s, Qt::CaseInsensitive) ||
                            message.contains(u"parse"_s, Qt::CaseInsensitive) ||
                            message.contains(u"property"_s, Qt::CaseInsensitive);
    if (type != QtDebugMsg && type != QtInfoMsg && aboutStyle)
        g_warnings << message;
}

// Grabbed through the window so translucent colours are seen over what lies below.
QColor centreOf(QWidget& widget)
{
    // geometry() is relative to the parent, so the rectangle fits the window's grab only for
    // direct children of the window.
    const QImage image = widget.window()->grab(widget.geometry()).toImage();
    // The centre comes from the image and not the widget, as a grab at device pixel ratio 2 turns
    // 80 x 40 into 160 x 80.
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The colour of the most opaque pixel: the shape's own colour, not its antialiased rim.
QColor inkOf(const QImage& image)
{
    QColor ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A default QColor is invalid but reports alpha 255, so without the isValid() test no
            // pixel could replace it. Among equal alphas the first one found stays.
            if (pixel.alpha() > ink.alpha() || !ink.isValid())
                ink = pixel;
        }
    }
    return ink;
}

} // namespace

void TestThemeWidgets::cleanup()
{
    // Qt Test calls this after every data row too, and also after a failed check.
    qApp->setStyleSheet(QString());
    g_warnings.clear();
}

void TestThemeWidgets::hooksPaintTheirRoles_data()
{
    QTest::addColumn<Brightness>("brightness");
    QTest::newRow("light") << Brightness::light;
    QTest::newRow("dark") << Brightness::dark;
}

void TestThemeWidgets::hooksPaintTheirRoles()
{
    QFETCH(Brightness, brightness);
    const AppTheme theme = AppTheme::buildTheme(brightness);
    // Installed before the sheet is set, so complaints from parsing are caught as well as those
    // from painting.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    qApp->setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Created without a parent: addWidget() hands each widget to the window, which deletes it when
    // it leaves scope.
    auto* card = new QFrame;
    // The dynamic properties are set before the window is shown, as style sheet selectors are not
    // matched again by themselves when a property changes later.
    card->setProperty("themeRole", u"card"_s);
    card->setFixedSize(80, 40);
    auto* sidebar = new QFrame;
    sidebar->setProperty("themeRole", u"sidebar"_s);
    sidebar->setFixedSize(80, 40);
    auto* panel = new QFrame;
    panel->setProperty("themeRole", u"successPanel"_s);
    panel->setFixedSize(80, 40);
    // No text, so the pixel at the centre is the button's fill and not a glyph.
    auto* filled = new QPushButton;
    filled->setProperty("themeRole", u"filled"_s);
    filled->setFixedSize(80, 40);
    auto* title = new QLabel(u"Title"_s);
    title->setProperty("textStyle", u"titleMedium"_s);
    for (QWidget* w :
         {static_cast<QWidget*>(card), static_cast<QWidget*>(sidebar), static_cast<QWidget*>(panel),
          static_cast<QWidget*>(filled), static_cast<QWidget*>(title)})
        layout->addWidget(w);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // name() gives #rrggbb without alpha, so these checks compare the opaque colour only.
    QCOMPARE(centreOf(*card).name(), theme.scheme.surfaceContainer.name());
    QCOMPARE(centreOf(*sidebar).name(), theme.scheme.surfaceContainerLow.name());
    QCOMPARE(centreOf(*filled).name(), theme.scheme.primary.name());
    // The dark container is translucent over the window's surface.
    const QColor container = theme.appColors.successContainer;
    const QColor seen = overlaid(theme.scheme.surface, container, container.alphaF());
    const QColor panelColour = centreOf(*panel);
    // Blending may round differently here and in the painter, so each channel may be off by one:
    // 120 against 121 passes, 120 against 122 does not.
    QVERIFY2(std::abs(panelColour.red() - seen.red()) <= 1 &&
                 std::abs(panelColour.green() - seen.green()) <= 1 &&
                 std::abs(panelColour.blue() - seen.blue()) <= 1,
             qPrintable(panelColour.name() + u" vs "_s + seen.name()));
    // pointSizeF() is -1 for a font sized in pixels, so this also requires a size in points.
    QCOMPARE(title->font().pointSizeF(), 16.0);
    QCOMPARE(static_cast<int>(title->font().weight()), 600);
    qInstallMessageHandler(previous);
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
}

void TestThemeWidgets::applyToSetsTheApplicationStyleSheet()
{
    ThemeController controller;
    const AppTheme& dark = controller.applyTo(*qApp, ThemeMode::dark);
    QCOMPARE(qApp->styleSheet(), dark.styleSheet());
    QCOMPARE(QApplication::palette().color(QPalette::Base), dark.scheme.surfaceContainerLowest);
    // The second call shows that a new theme's sheet replaces the old one and is not added to it.
    const AppTheme& light = controller.applyTo(*qApp, ThemeMode::light);
    QCOMPARE(qApp->styleSheet(), light.styleSheet());
}

void TestThemeWidgets::everyIconIsBundledAndDrawnInItsRole()
{
    ThemeController controller;
    const AppTheme& light = controller.applyTo(*qApp, ThemeMode::light);
    // Walks the enum by number, so its values must run from 0 to kLastIconName without gaps; the
    // last one is included.
    for (int i = 0; i <= int(kLastIconName); ++i) {
        const auto name = IconName(i);
        const QString path = ThemeIcons::resourcePath(name);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QIcon icon = ThemeIcons::bundledIcon(name, IconRole::primary);
        QVERIFY2(!icon.isNull(), qPrintable(path));
        const QImage image = icon.pixmap(QSize(48, 48)).toImage();
        const QColor ink = inkOf(image);
        // Alpha needs its own check because rgb() reports every colour as opaque.
        QCOMPARE(ink.alpha(), 255);
        QCOMPARE(ink.rgb(), light.scheme.primary.rgb());
        // At its design size every symbol has solid strokes. Disabled icons are on-surface
        // at 38 %, whatever their role.
        const QColor disabled = inkOf(icon.pixmap(QSize(48, 48), QIcon::Disabled).toImage());
        // 255 * 0.38 is 96.9, which rounds to 97.
        QCOMPARE(disabled.alpha(), qRound(255 * 0.38));
    }
}

void TestThemeWidgets::anIconMadeEarlierFollowsAThemeChange()
{
    ThemeController controller;
    const AppTheme& light = controller.applyTo(*qApp, ThemeMode::light);
    // The same QIcon is asked twice for the same size, so a pixmap cached by size alone would
    // still show the light colour.
    const QIcon icon = ThemeIcons::bundledIcon(IconName::settings, IconRole::error);
    QCOMPARE(inkOf(icon.pixmap(QSize(18, 18)).toImage()).rgb(), light.scheme.error.rgb());
    const AppTheme& dark = controller.applyTo(*qApp, ThemeMode::dark);
    // If both themes had the same error colour, the last check would prove nothing. light is still
    // read here, so the controller must keep it valid after switching to dark.
    QVERIFY(light.scheme.error.rgb() != dark.scheme.error.rgb());
    QCOMPARE(inkOf(icon.pixmap(QSize(18, 18)).toImage()).rgb(), dark.scheme.error.rgb());
}

QTEST_MAIN(TestThemeWidgets)
#include "tst_theme_widgets.moc"
