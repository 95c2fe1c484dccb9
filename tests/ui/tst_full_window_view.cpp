// SPDX-License-Identifier: MIT
#include "app/providers/app_settings_notifier.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/ordered_set_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/ui/components/spinner.h"
#include "app/ui/components/spread_row.h"
#include "app/ui/models/full_window_sidebar.h"
#include "app/ui/screens/full_window_view.h"
#include "app/ui/screens/run_stats_line.h"
#include "app/ui/screens/sidebar_row_delegate.h"
#include "app/ui/screens/tier_selector_button.h"
#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"
#include "tests/support/await_future.h"
#include "tests/support/fake_provider.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/running_app.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Samples one pixel given in the widget's own coordinates. The grab is taken from the top-level
// window rather than from the widget, so whatever the ancestors paint beneath a see-through widget
// is part of the sample.
QColor paintedAt(QWidget* widget, QPoint point)
{
    QWidget* window = widget->window();
    const QImage image = window->grab(QRect(widget->mapTo(window, point), QSize(1, 1))).toImage();
    return image.pixelColor(0, 0);
}

// Allows each channel to differ by up to 2, so rounding while blending or painting does not fail a
// test: red 100 against 102 passes, 100 against 103 does not. Alpha is not compared.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

// The full window as a user drives it, in the program's own window.
namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. The channels must be
// made linear before they are weighted, and the three weights add up to 1.
double luminance(const QColor& color)
{
    // Undoes the sRGB curve for one channel between 0 and 1: a straight line for the darkest
    // values, a power curve above. An input of 1.0 gives (1.055 / 1.055) to the power 2.4, which
    // is 1.
    auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

// The WCAG contrast ratio. The lighter colour goes on top, so the order of the arguments does not
// matter: black and white give 1.05 / 0.05 = 21, two equal colours give 1.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How a label reads on screen: its most common pixel is the ground it stands on, the pixel
// that differs most from that is its ink. 1 when nothing of the text shows.
double shownContrast(QLabel* label)
{
    QWidget* window = label->window();
    const QImage image =
        window->grab(QRect(label->mapTo(window, QPoint(0, 0)), label->size())).toImage();
    // Counting by colour settles the ground and also leaves a short list of distinct colours, so
    // the second loop need not walk the pixels again.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb ground = 0;
    // Starts below any possible count, so the first colour looked at replaces the placeholder
    // ground. Between colours with equal counts the hash's order decides, which Qt leaves open.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    // Starts at the lowest ratio contrast() can return. Taking the maximum means the half-tones at
    // the smoothed edges of letters lose to the solid ink.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(QColor(ground), QColor(it.key())));
    return best;
}

// Every label with text shown inside `root` that cannot be read, with what it shows.
QStringList illegibleLabels(QWidget* root)
{
    QStringList unreadable;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // Only what is on screen in full: a page scrolled part of the way hides the rest.
        if (!label->isVisible() || label->text().trimmed().isEmpty() ||
            label->visibleRegion().boundingRect() != label->rect())
            continue;
        const double seen = shownContrast(label);
        // A label at exactly 3.0 passes. A failing one is listed with its first 30 characters and
        // its ratio, so a label "Theme" seen at 1.42 appears as "Theme (1.4)" in the test's
        // message.
        if (seen < 3.0)
            unreadable << label->text().left(30) + u" ("_s + QString::number(seen, 'f', 1) + u')';
    }
    return unreadable;
}

// The ground at the middle of a widget's left edge, inside its border.
QColor groundOf(QWidget* widget)
{
    QWidget* window = widget->window();
    // Half the height keeps the sample away from the corners: in a widget 100 pixels high the
    // point read is (4, 50).
    const QPoint at = widget->mapTo(window, QPoint(4, widget->height() / 2));
    return window->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
}

} // namespace

// Qt Test calls init() and cleanup() around each test slot, so every test gets a program of its
// own. The tests press keys and click in its window, then check both what the widgets show and
// what the state's providers hold. Only tests that call useLocalModel() have a server and a
// provider.
class TestFullWindowView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aRunLeftStreamingDoesNotSurviveTheHotkey();
    void aFailedRunIsShownInTheErrorColours();
    void aSearchWithoutMatchesSaysSo();
    void vimModeGivesTheSidebarTheFocus();
    void rowsCarryAVisiblePinButton();
    void buttonsAreIconsWithNames();
    void theTierMenuOpensInsideTheWindow();
    void theOutputFooterStacksWhenNarrow();
    void everyViewFollowsAThemeChangeAtOnce();

private:
    void useLocalModel(bool withModel, int pauseMs);
    void typeInput(const QString& text);
    void applyFromSearch(const QString& query);

    std::unique_ptr<RunningApp> m_app;
    // Declared before m_provider, which is built on a reference to it, so that even plain member
    // destruction takes the provider down first.
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<FakeProvider> m_provider;
    // Borrowed from the window that m_app runs; valid only between init() and cleanup().
    FullWindowView* m_view = nullptr;
};

void TestFullWindowView::init()
{
    m_app = std::make_unique<RunningApp>();
    QVERIFY(m_app->started());
    m_view = m_app->find<FullWindowView>(u"fullWindow"_s);
    // A failed check returns from init() at once, so the lines below never use a null view.
    QVERIFY(m_view);
    QTRY_VERIFY(m_view->isVisible());
    // hasFocus() can only be true in the active window, so the focus check below would wait in
    // vain without this.
    m_app->activate();
    // A fresh, empty screen starts in the input pane.
    QTRY_VERIFY(m_view->input()->hasFocus());
}

// Takes things down in the order of dependence: the program first, while the server it may still
// be reading from is there, then the provider, then the server under it. Resetting the last two is
// harmless in tests that never created them.
void TestFullWindowView::cleanup()
{
    m_view = nullptr;
    m_app.reset();
    m_provider.reset();
    m_server.reset();
}

// Points the program at a fake Ollama on the loopback. With `withModel` false no tier has a model,
// which is how a test provokes a failed run. `pauseMs` slows the answer, so that a test can act
// while it is still arriving.
void TestFullWindowView::useLocalModel(bool withModel, int pauseMs)
{
    m_server = std::make_unique<LoopbackHttpServer>();
    m_provider = std::make_unique<FakeProvider>(*m_server, FakeProvider::Protocol::ollama);
    m_provider->answer(
        {{u"A"_s, u" slow"_s, u" answer."_s}, FakeProvider::Usage{4, 3}, 32, pauseMs});
    ModelConfig config =
        ModelConfig::forProvider(AiProvider::ollama).withBaseUrl(m_provider->baseUrl());
    // The same value goes to all tiers, so the outcome does not depend on which tier the program
    // picks for a transform.
    for (ModelTier tier : model_tier::all())
        config = config.withModel(tier, withModel ? std::optional(u"llama3.2"_s) : std::nullopt);
    m_app->state().modelConfigProvider().replace(config);
}

// The keys add to what the pane already holds, so the comparison demands an empty pane at the
// start. A failed check here leaves only this helper: the calling test goes on, but is still
// counted as failed.
void TestFullWindowView::typeInput(const QString& text)
{
    m_view->input()->setFocus();
    QTest::keyClicks(m_view->input(), text);
    QCOMPARE(m_view->input()->toPlainText(), text);
}

// Searches and applies the match with Return. The field must be empty beforehand, since keys are
// appended: "upper" typed after "formal" would search for "formalupper".
void TestFullWindowView::applyFromSearch(const QString& query)
{
    QTest::keyClicks(m_view->searchField(), query);
    QTest::keyClick(m_view->searchField(), Qt::Key_Return);
}

void TestFullWindowView::aRunLeftStreamingDoesNotSurviveTheHotkey()
{
    // The 300 ms pause keeps the answer under way until the hotkey is pressed; a fast answer would
    // be finished and leave nothing to cancel.
    useLocalModel(true, 300);
    typeInput(u"hello there"_s);
    applyFromSearch(u"formal"_s);
    auto* spinner = m_app->find<Spinner>(u"outputSpinner"_s);
    // The run starts through the event loop, hence the retry. Once the spinner shows, the run
    // line, the clock and the placeholder must already agree with it.
    QTRY_VERIFY(spinner->isVisible());
    QVERIFY(m_view->runLine()->isVisible());
    QVERIFY(m_view->runClockTicking());
    QCOMPARE(m_view->output()->placeholderText(), u"Generating…"_s);

    // The hotkey over a selection in another program: the palette takes the window.
    m_app->select(u"from the editor"_s);
    m_app->pressHotkey();
    QTRY_COMPARE(m_app->state().appModeProvider().value(), AppMode::palette);
    // Nothing of the run goes on behind it.
    QVERIFY(!m_view->runClockTicking());
    // Asked apart from visibility, because a spinner hidden with its window could still be running
    // its animation.
    QVERIFY(!spinner->isTurning());

    // The hotkey again: the palette grows into a fresh full window with the palette's text.
    QTest::qWait(400);
    m_app->pressHotkey();
    QTRY_COMPARE(m_app->state().appModeProvider().value(), AppMode::fullWindow);
    QTRY_VERIFY(m_view->isVisible());
    m_app->activate();
    QTRY_COMPARE(m_view->input()->toPlainText(), u"from the editor"_s);
    QTest::qWait(1500); // longer than the old answer would have taken
    // An empty output together with the idle placeholder shows that no late piece of the old
    // answer got in and that the screen no longer counts itself as generating.
    QCOMPARE(m_view->output()->toPlainText(), QString());
    QCOMPARE(m_view->output()->placeholderText(), u"Select a transform to see the result..."_s);
    QVERIFY(!spinner->isVisible());
    QVERIFY(!m_view->runLine()->isVisible());
    QVERIFY(!m_view->runClockTicking());
    QVERIFY(!m_app->find<QToolButton>(u"useAsInput"_s)->isVisible());
    QCOMPARE(m_view->searchField()->text(), QString());
    // The field and the provider are checked separately: if "formal" were cleared from the field
    // alone, the sidebar could stay filtered by a query nobody sees.
    QCOMPARE(m_app->state().searchQueryProvider().value(), QString());
    // A screen that opens with text puts the focus in the search field, unlike the empty one in
    // init(), which starts in the input pane.
    QTRY_VERIFY(m_view->searchField()->hasFocus());
}

void TestFullWindowView::aFailedRunIsShownInTheErrorColours()
{
    // Without a model in any tier the run has to fail, and no answer is ever needed from the
    // server.
    useLocalModel(false, 0);
    typeInput(u"hello there"_s);
    applyFromSearch(u"formal"_s);
    QTRY_VERIFY(m_view->output()->property("themeRole").toString() == u"errorField");
    QVERIFY(!m_view->output()->toPlainText().isEmpty());
    // An error message is not a result, so neither taking it over as input nor copying it is
    // offered.
    QVERIFY(!m_app->find<QToolButton>(u"useAsInput"_s)->isVisible());
    QVERIFY(!m_app->find<QToolButton>(u"copyOutput"_s)->isVisible());
    const ColorScheme& scheme = CurrentTheme::get().scheme;
    QPlainTextEdit* output = m_view->output();
    // The viewport is sampled because a QPlainTextEdit draws its ground and text there. Eight
    // pixels in from the bottom right corner is clear of the frame and of a short message at the
    // top.
    const QColor colour = paintedAt(output->viewport(), QPoint(output->viewport()->width() - 8,
                                                               output->viewport()->height() - 8));
    QVERIFY2(near(colour, scheme.errorContainer),
             qPrintable(colour.name() + u" where "_s + scheme.errorContainer.name()));
    // The next run's success is drawn plainly again.
    m_view->searchField()->clear();
    // The configuration still has no model, so this also shows that an uppercase run does not need
    // one.
    applyFromSearch(u"upper"_s);
    QTRY_COMPARE(m_view->output()->toPlainText(), u"HELLO THERE"_s);
    QVERIFY(m_view->output()->property("themeRole").toString().isEmpty());
    const QColor plain = paintedAt(output->viewport(), QPoint(output->viewport()->width() - 8,
                                                              output->viewport()->height() - 8));
    // The property alone would not prove a repaint, so the pixel is read again at the same place.
    QVERIFY(!near(plain, scheme.errorContainer));
}

void TestFullWindowView::aSearchWithoutMatchesSaysSo()
{
    QTest::keyClicks(m_view->searchField(), u"zzqqxx"_s);
    QLabel* empty = m_app->find<QLabel>(u"sidebarEmpty"_s);
    QTRY_VERIFY(empty->isVisible());
    QCOMPARE(empty->text(), u"No matching transforms"_s);
    // The message takes the place of the list, and with no groups left there is nothing to expand.
    QVERIFY(!m_view->list()->isVisible());
    QVERIFY(!m_app->find<QToolButton>(u"expandAll"_s)->isVisible());
}

void TestFullWindowView::vimModeGivesTheSidebarTheFocus()
{
    // Awaited so that the setting is in force before the window is opened again, which is when the
    // focus is given.
    awaitFuture(m_app->state().appSettingsProvider().setVimModeEnabled(true));
    // The palette comes and goes; the full window then opens from the tray.
    m_app->select(u"text"_s);
    m_app->pressHotkey();
    QTRY_COMPARE(m_app->state().appModeProvider().value(), AppMode::palette);
    m_app->activate();
    // Waits until some widget has the focus, since the Escape below is sent to whichever one that
    // is and a key click needs a widget.
    QTRY_VERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!m_app->window().isVisible());
    m_app->app().showWindow();
    QTRY_VERIFY(m_view->isVisible());
    m_app->activate();
    QTRY_VERIFY(m_view->list()->hasFocus());
    // j moves the cursor, Enter opens the group under it.
    QTest::keyClick(m_view->list(), Qt::Key_J);
    QTest::keyClick(m_view->list(), Qt::Key_Return);
    // Opening this group shows that J moved the cursor before Return acted: the sidebar's first
    // group is Case Conversion, as rowsCarryAVisiblePinButton() checks.
    QTRY_VERIFY(m_app->state().expandedGroupsProvider().value().contains(u"formatting"_s));
}

void TestFullWindowView::rowsCarryAVisiblePinButton()
{
    QTest::mouseClick(m_app->find<QToolButton>(u"expandAll"_s), Qt::LeftButton);
    QListView* list = m_view->list();
    QAbstractItemModel* model = list->model();
    // Headings and transforms are rows of one flat model, so expanding shows up as a growing row
    // count. Row 0 is then a heading, 36 pixels high, and row 1 its first transform, 48 high.
    QTRY_VERIFY(model->rowCount() > 20);
    QCOMPARE(model->index(0, 0).data().toString(), u"Case Conversion"_s);
    QCOMPARE(list->visualRect(model->index(0, 0)).height(), 36);
    QCOMPARE(list->visualRect(model->index(1, 0)).height(), 48);
    QCOMPARE(model->index(1, 0).data().toString(), u"UPPERCASE"_s);

    // The pin button sits in the row's trailing slot; pressing it pins, not applies.
    const QRect slot = SidebarRowDelegate::pinSlot(list->visualRect(model->index(1, 0)));
    // Sending the help event directly avoids the hover delay. It carries the same point twice, in
    // viewport coordinates for finding the row and in global ones for placing the tooltip.
    QHelpEvent help(QEvent::ToolTip, slot.center(), list->viewport()->mapToGlobal(slot.center()));
    QApplication::sendEvent(list->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), u"Pin"_s);
    QToolTip::hideText();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, slot.center());
    QTRY_VERIFY(m_app->state().pinnedTransformsProvider().value().contains(u"case.upper"_s));
    QCOMPARE(m_view->output()->toPlainText(), QString());
    // The Pinned group comes first, with its count.
    QTRY_COMPARE(model->index(0, 0).data().toString(), u"Pinned"_s);
    QVERIFY(model->index(0, 0).data(Qt::AccessibleTextRole).toString().startsWith(u"Pinned, 1 "_s));
    // A pinned row shows its filled pin without hovering; its tooltip now says Unpin.
    int pinnedRow = 1;
    while (pinnedRow < model->rowCount() &&
           model->index(pinnedRow, 0).data().toString() != u"UPPERCASE"_s)
        ++pinnedRow;
    // The search starts below the heading in row 0 and ends at the row count if nothing matched.
    // This check stops the test before a row that does not exist is measured.
    QVERIFY(pinnedRow < model->rowCount());
    // The slot is worked out anew because the Pinned group has pushed the rows down; the earlier
    // rectangle now covers something else.
    const QRect pinnedSlot =
        SidebarRowDelegate::pinSlot(list->visualRect(model->index(pinnedRow, 0)));
    QHelpEvent again(QEvent::ToolTip, pinnedSlot.center(),
                     list->viewport()->mapToGlobal(pinnedSlot.center()));
    QApplication::sendEvent(list->viewport(), &again);
    QTRY_COMPARE(QToolTip::text(), u"Unpin"_s);
    QToolTip::hideText();
}

void TestFullWindowView::buttonsAreIconsWithNames()
{
    for (QToolButton* button : m_view->findChildren<QToolButton*>()) {
        if (button->objectName().isEmpty())
            continue; // line edits' own clear and icon buttons
        QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
        QVERIFY2(button->text().isEmpty(), qPrintable(button->objectName() + button->text()));
        QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
    }
    // This button shows its tier as text, so it is checked apart from the icon-only rule above.
    // Setting an override locks it to that tier and changes the text.
    TierSelectorButton* tier = m_view->tierSelector();
    QCOMPARE(tier->text(), u"Auto"_s);
    QCOMPARE(tier->accessibleName(), u"Model tier: Auto"_s);
    QVERIFY(!tier->isLocked());
    awaitFuture(m_app->state().appSettingsProvider().setModelTierOverride(ModelTier::light));
    QTRY_VERIFY(tier->isLocked());
    QCOMPARE(tier->text(), model_tier::label(ModelTier::light));
}

void TestFullWindowView::theTierMenuOpensInsideTheWindow()
{
    // The tier button sits at the window's right edge; its menu stays inside the window
    // and is as wide as its rows need (the model ids were cut).
    m_app->window().resize(1000, 700);
    // Stays null until the timer has seen the menu, which is what the wait after the click looks
    // for.
    QRect menuShown;
    int menuNeeds = 0;
    QTimer poll;
    poll.setInterval(20);
    // The menu is measured from a timer so that this also works if the click does not return until
    // the menu closes. Closing it here lets the test go on, and the timer stops after the first
    // menu found.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menuShown = menu->geometry();
            menuNeeds = menu->sizeHint().width();
            menu->close();
            poll.stop();
        }
    });
    poll.start();
    QTest::mouseClick(m_view->tierSelector(), Qt::LeftButton);
    QTRY_VERIFY(!menuShown.isNull());
    // A popup's geometry is in screen coordinates, so the window's rectangle has to be put in the
    // same ones before the two are compared.
    const QRect window(m_app->window().mapToGlobal(QPoint(0, 0)), m_app->window().size());
    QVERIFY2(menuShown.width() >= menuNeeds,
             qPrintable(u"%1 < %2"_s.arg(menuShown.width()).arg(menuNeeds)));
    QVERIFY2(window.contains(menuShown), qPrintable(u"%1,%2 %3x%4"_s.arg(menuShown.x())
                                                        .arg(menuShown.y())
                                                        .arg(menuShown.width())
                                                        .arg(menuShown.height())));
}

void TestFullWindowView::theOutputFooterStacksWhenNarrow()
{
    useLocalModel(true, 0);
    typeInput(u"hello there, a line long enough to count"_s);
    applyFromSearch(u"formal"_s);
    QTRY_VERIFY(m_view->runLine()->isVisible());
    // The footer is measured only after the run has ended, when its texts no longer change in
    // width.
    QTRY_VERIFY(!m_app->find<Spinner>(u"outputSpinner"_s)->isVisible());
    auto* footer = m_app->find<SpreadRow>(u"outputFooter"_s);
    m_app->window().resize(1600, 700);
    QTRY_VERIFY(!footer->isStacked());
    m_app->window().resize(800, 700);
    QTRY_VERIFY(footer->isStacked());
    // The flag alone could be set without the layout following, so the positions are compared too:
    // the run line must sit lower than the statistics.
    QTRY_VERIFY(m_view->runLine()->geometry().top() >
                m_app->find(u"outputStats"_s)->geometry().top());
    // Going back to the wide size shows that stacking is undone and does not stick after the first
    // narrow layout.
    m_app->window().resize(1600, 700);
    QTRY_VERIFY(!footer->isStacked());
}

void TestFullWindowView::everyViewFollowsAThemeChangeAtOnce()
{
    // Settings open over the full window; the theme is changed there, back and forth.
    m_app->app().openSettings(u"general"_s);
    QDialog* settings = nullptr;
    // The lookup is repeated inside the retried condition, because the dialog may not exist yet on
    // the first try. The pointer it leaves is used for the rest of the test.
    QTRY_VERIFY((settings = m_app->find<QDialog>(u"preferencesDialog"_s)) && settings->isVisible());
    QWidget* page = m_app->find<QWidget>(u"page_general"_s);
    // Covers both directions of the change and ends in dark, which the luminance check after the
    // dialog is closed relies on.
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light, ThemeMode::dark}) {
        awaitFuture(m_app->state().appSettingsProvider().setThemeMode(mode));
        // The labels are read from grabbed pixels, so the cross-fade must be gone first; until
        // then a grab could mix the old theme with the new one.
        QTRY_VERIFY(!m_app->window().findChild<QWidget*>(u"themeCrossFade"_s));
        const AppTheme& theme = CurrentTheme::get();
        QCOMPARE(theme.scheme.brightness,
                 mode == ThemeMode::dark ? Brightness::dark : Brightness::light);
        const QStringList unreadable = illegibleLabels(settings);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u", "_s)));
        // The page stands on the dialog's ground of the new theme, not on the old one.
        QCOMPARE(luminance(groundOf(page)) < 0.2, mode == ThemeMode::dark);
    }

    // Settings closed: the full window shows in the new theme, its headings readable.
    QTest::mouseClick(m_app->find<QAbstractButton>(u"closeSettings"_s), Qt::LeftButton);
    QTRY_VERIFY(!settings || !settings->isVisible());
    QVERIFY(luminance(groundOf(m_view->input())) < 0.2);
    const QStringList unreadable = illegibleLabels(m_view);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u", "_s)));
}

// The test class is declared in a .cpp, so its meta-object code has to be included below; without
// it the Q_OBJECT class does not link.
QTEST_MAIN(TestFullWindowView)
#include "tst_full_window_view.moc"
