// SPDX-License-Identifier: MIT
#include "app/core/database/history_dao.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/ordered_set_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/services/platform/window_service.h"
#include "app/ui/components/spinner.h"
#include "app/ui/models/ai_badge.h"
#include "app/ui/palette/chain_trail_view.h"
#include "app/ui/palette/palette_argument_prompt.h"
#include "app/ui/palette/palette_controller.h"
#include "app/ui/palette/palette_list_model.h"
#include "app/ui/palette/palette_row_delegate.h"
#include "app/ui/palette/palette_size_grip.h"
#include "app/ui/palette/palette_view.h"
#include "app/ui/palette/step_chip_button.h"
#include "app/ui/palette/transform_argument_dialog.h"
#include "app/ui/preferences/preferences_dialog.h"
#include "app/ui/screens/full_window_view.h"
#include "halvark_core/usage/usage_recorder.h"
#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"
#include "tests/support/await_future.h"
#include "tests/support/fake_provider.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/running_app.h"

#include <QApplication>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ThemeMode)

namespace {

// The colour the screen shows at a point of a widget (the window grabbed there).
QColor paintedAt(QWidget* widget, QPoint point)
{
    QWidget* window = widget->window();
    const QImage image = window->grab(QRect(widget->mapTo(window, point), QSize(1, 1))).toImage();
    return image.pixelColor(0, 0);
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

QString describe(const QColor& a, const QColor& b)
{
    return a.name() + u" where "_s + b.name() + u" was expected"_s;
}

// A pointer event at a point of the screen, wherever the widget has moved to by then.
void send(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, widget->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// The palette as a user drives it: the program's own window over a temporary home, keys
// and clicks through QTest, widgets found by their object names.
class TestPaletteView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clicksLeaveTheFocusInTheSearchField_data();
    void clicksLeaveTheFocusInTheSearchField();
    void aSearchWithoutMatchesSaysSo();
    void failuresArePaintedInTheErrorColours_data();
    void failuresArePaintedInTheErrorColours();
    void rowsAndHeadersKeepTheirHeightsAndShowTheirParts();
    void theTrailScrollsToTheNewestStepAndMarksTheCurrentOne();
    void theCornerGripResizesThePaletteAndTheSizeIsKept();
    void anArgumentIsAskedInsideThePaletteAndEnterAccepts_data();
    void anArgumentIsAskedInsideThePaletteAndEnterAccepts();
    void escapeInTheQuestionGoesBackToTheList();
    void aPromptLeftOpenAcrossAnExpandRunsNothing();
    void settingsHoldsTheKeysWhileTheWindowBehindRests();
    void closingTheWindowClosesSettingsAndThePaletteShowsNone();
    void theFullWindowGoesOnWithThePalettesWork_data();
    void theFullWindowGoesOnWithThePalettesWork();
    void openingThePaletteClosesOnlyOurDialogs();
    void aNewCaptureStartsAFreshPalette();
    void iconsAreDrawnAndTheSpinnerTurns();

private:
    void open(const QString& text);
    void type(const QString& text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void runAndWait(const QString& query);
    void useLocalModel(bool withModel);

    std::unique_ptr<RunningApp> m_app;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<FakeProvider> m_provider;
    PaletteView* m_view = nullptr;
};

void TestPaletteView::init()
{
    m_app = std::make_unique<RunningApp>();
    QVERIFY(m_app->started());
    QGuiApplication::clipboard()->setText(u"earlier"_s);
    m_view = m_app->find<PaletteView>(u"palette"_s);
    QVERIFY(m_view);
}

void TestPaletteView::cleanup()
{
    m_view = nullptr;
    m_app.reset();
    m_provider.reset();
    m_server.reset();
}

void TestPaletteView::open(const QString& text)
{
    m_app->select(text);
    m_app->pressHotkey();
    QTRY_COMPARE(m_app->state().appModeProvider().value(), AppMode::palette);
    QTRY_VERIFY(m_view->isVisible());
    m_app->activate();
    QTRY_VERIFY(m_view->searchField()->hasFocus());
}

void TestPaletteView::type(const QString& text)
{
    QTest::keyClicks(m_view->searchField(), text);
}

void TestPaletteView::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void TestPaletteView::runAndWait(const QString& query)
{
    type(query);
    key(Qt::Key_Return);
    QTRY_VERIFY(m_view->preview()->isVisible());
    QTRY_VERIFY(m_view->findChild<QToolButton*>(u"chainButton"_s)->isVisible());
}

void TestPaletteView::useLocalModel(bool withModel)
{
    m_server = std::make_unique<LoopbackHttpServer>();
    m_provider = std::make_unique<FakeProvider>(*m_server, FakeProvider::Protocol::ollama);
    m_provider->answer(
        {{u"Slowly"_s, u" written"_s, u" words."_s}, FakeProvider::Usage{4, 3}, 64, 150});
    ModelConfig config =
        ModelConfig::forProvider(AiProvider::ollama).withBaseUrl(m_provider->baseUrl());
    for (ModelTier tier : model_tier::all())
        config = config.withModel(tier, withModel ? std::optional(u"llama3.2"_s) : std::nullopt);
    m_app->state().modelConfigProvider().replace(config);
}

void TestPaletteView::clicksLeaveTheFocusInTheSearchField_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("the source strip") << u"sourceStrip"_s;
    QTest::newRow("the preview's text") << u"previewBody"_s;
    QTest::newRow("the preview's panel") << u"preview"_s;
    QTest::newRow("empty space of the palette") << u"palette"_s;
    QTest::newRow("a row of the list") << u"paletteList"_s;
}

void TestPaletteView::clicksLeaveTheFocusInTheSearchField()
{
    QFETCH(QString, target);
    open(u"some words"_s);
    runAndWait(u"upper"_s);
    QWidget* widget = target == u"palette" ? m_view : m_app->find(target);
    QVERIFY2(widget && widget->isVisible(), qPrintable(target));
    // Empty space: the margin under the search row, beside the divider.
    const QPoint at = target == u"palette"
                          ? QPoint(3, m_view->searchField()->geometry().bottom() + 3)
                          : (target == u"paletteList" ? QPoint(40, 200) : QPoint(20, 10));
    QTest::mouseClick(widget == m_view->list() ? m_view->list()->viewport() : widget,
                      Qt::LeftButton, {}, at);
    QVERIFY(m_view->searchField()->hasFocus());
    QCOMPARE(QApplication::focusWidget(), m_view->searchField());
}

void TestPaletteView::aSearchWithoutMatchesSaysSo()
{
    open(u"some words"_s);
    type(u"zzqqxx"_s);
    QLabel* empty = m_app->find<QLabel>(u"paletteEmpty"_s);
    QTRY_VERIFY(empty->isVisible());
    QCOMPARE(empty->text(), u"No matching transforms"_s);
    QVERIFY(!m_view->list()->isVisible());
    // Enter on no match runs nothing and keeps the palette.
    key(Qt::Key_Return);
    QVERIFY(!m_view->preview()->isVisible());
    QTest::keyClick(m_view->searchField(), Qt::Key_Backspace);
    QTest::keyClick(m_view->searchField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_view->searchField(), Qt::Key_Backspace);
    QTRY_VERIFY(m_view->list()->isVisible());
    QVERIFY(!empty->isVisible());
}

void TestPaletteView::failuresArePaintedInTheErrorColours_data()
{
    QTest::addColumn<ThemeMode>("mode");
    QTest::newRow("light") << ThemeMode::light;
    QTest::newRow("dark") << ThemeMode::dark;
}

void TestPaletteView::failuresArePaintedInTheErrorColours()
{
    QFETCH(ThemeMode, mode);
    awaitFuture(m_app->state().appSettingsProvider().setThemeMode(mode));
    QTRY_VERIFY(!m_app->find(u"themeCrossFade"_s));
    const ColorScheme& scheme = CurrentTheme::get().scheme;
    QCOMPARE(scheme.brightness, mode == ThemeMode::dark ? Brightness::dark : Brightness::light);

    // Nothing captured: the strip says so in the error colours.
    open(QString());
    QWidget* strip = m_view->sourcePanel();
    QTRY_VERIFY(strip->isVisible());
    QCOMPARE(m_view->sourceStrip()->text(),
             u"No text captured — select text in the source app and try again."_s);
    const QColor stripColour = paintedAt(strip, QPoint(strip->width() - 4, strip->height() / 2));
    QVERIFY2(near(stripColour, scheme.errorContainer),
             qPrintable(describe(stripColour, scheme.errorContainer)));
    QVERIFY(!near(stripColour, CurrentTheme::get().appColors.warningContainer));

    // A failed AI run: the preview takes the error colours and shows only the error.
    m_app->app().window().hide();
    useLocalModel(false);
    open(u"hello"_s);
    type(u"formal"_s);
    key(Qt::Key_Return);
    QLabel* error = m_app->find<QLabel>(u"previewErrorText"_s);
    QTRY_VERIFY(error->isVisible());
    QVERIFY(!error->text().isEmpty());
    QVERIFY(!m_view->previewBody()->isVisible());
    QVERIFY(!m_view->footer()->isVisible());
    QWidget* preview = m_view->preview();
    const QColor previewColour =
        paintedAt(preview, QPoint(preview->width() - 6, preview->height() - 6));
    QVERIFY2(near(previewColour, scheme.errorContainer),
             qPrintable(describe(previewColour, scheme.errorContainer)));
    // Enter on the failed transform runs it again: the error was not accepted.
    QVERIFY(m_app->keys.pastedTexts.isEmpty());
}

void TestPaletteView::rowsAndHeadersKeepTheirHeightsAndShowTheirParts()
{
    awaitFuture(m_app->state().pinnedTransformsProvider().toggle(u"tone.formal"_s));
    open(u"some words"_s);
    QListView* list = m_view->list();
    PaletteListModel* model = m_view->listModel();
    QCOMPARE(model->index(0).data().toString(), u"PINNED"_s);
    QCOMPARE(list->visualRect(model->index(0)).height(), 30);
    QCOMPARE(list->visualRect(model->index(1)).height(), 56);
    QCOMPARE(model->index(2).data().toString(), u"ALL TRANSFORMS"_s);
    QCOMPARE(list->visualRect(model->index(3)).height(), 56);

    // A pinned AI row: its name and whole description fit beside the pin, badge and group.
    const QRect pinnedRow = list->visualRect(model->index(1));
    const PaletteTransformList::Row row = model->list()->row(*model->entryAt(1));
    QVERIFY(row.pinMark);
    QVERIFY(row.aiBadge);
    const PaletteRowDelegate::Layout layout = PaletteRowDelegate::layoutRow(pinnedRow, row);
    const AppTheme& theme = CurrentTheme::get();
    QVERIFY(QFontMetrics(theme.typeScale.bodySmall.font(theme.fontFamily))
                .horizontalAdvance(row.description) <= layout.description.width());
    QVERIFY(layout.pin.isValid() && layout.badge.isValid());
    QVERIFY(layout.pin.right() < layout.badge.left());
    QVERIFY(layout.badge.right() < layout.category.left());

    // Hovering the badge explains it.
    QHelpEvent help(QEvent::ToolTip, layout.badge.center(),
                    list->viewport()->mapToGlobal(layout.badge.center()));
    QApplication::sendEvent(list->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), AiBadge::tooltip());
    QToolTip::hideText();

    // The selected row is drawn accent-tinted, the others are not.
    const QColor selected =
        paintedAt(list->viewport(), QPoint(pinnedRow.left() + 6, pinnedRow.center().y()));
    const QRect other = list->visualRect(model->index(3));
    const QColor plain = paintedAt(list->viewport(), QPoint(other.left() + 6, other.center().y()));
    QVERIFY2(selected != plain, qPrintable(selected.name()));
}

void TestPaletteView::theTrailScrollsToTheNewestStepAndMarksTheCurrentOne()
{
    open(u"one two"_s);
    ChainTrailView* trail = m_view->trail();
    QVERIFY(!trail->isVisible());
    const QStringList steps{u"upper"_s, u"lower"_s, u"title"_s, u"snake"_s, u"kebab"_s, u"camel"_s};
    for (const QString& step : steps) {
        runAndWait(step);
        key(Qt::Key_Tab);
        QTRY_VERIFY(!m_view->preview()->isVisible());
    }
    QTRY_VERIFY(trail->isVisible());
    QCOMPARE(trail->chips().size(), steps.size());
    QScrollBar* row = trail->row()->horizontalScrollBar();
    QVERIFY2(row->maximum() > 0, "six steps are wider than the palette");
    QTRY_COMPARE(row->value(), row->maximum());
    StepChipButton* last = trail->chips().last();
    QVERIFY(last->chip().current);
    QCOMPARE(last->chip().labelWeight(), 600);
    QCOMPARE(last->fillColor(), CurrentTheme::get().scheme.primary);
    QCOMPARE(trail->hint()->text(), u"Ctrl+Enter accept · Ctrl+Z undo"_s);

    key(Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!trail->chips().last()->chip().applied);
    QVERIFY(trail->chips().at(4)->chip().current);
    QCOMPARE(trail->chips().last()->toolTip(), u"Redo to “camelCase”"_s);
    QVERIFY(trail->chips().last()->fillColor() != CurrentTheme::get().scheme.primary);

    // A tap on the first chip makes it the last applied step.
    row->setValue(0);
    StepChipButton* first = trail->chips().first();
    QTest::mouseClick(first, Qt::LeftButton);
    QTRY_VERIFY(trail->chips().first()->chip().current);
    QCOMPARE(m_app->state().capturedTextProvider().value(), u"ONE TWO"_s);
    // And the link goes back to the source text.
    QTest::mouseClick(trail->backButton(), Qt::LeftButton);
    QTRY_COMPARE(m_app->state().capturedTextProvider().value(), u"one two"_s);
    QVERIFY(m_view->searchField()->hasFocus());
}

void TestPaletteView::theCornerGripResizesThePaletteAndTheSizeIsKept()
{
    open(u"some words"_s);
    QWidget& window = m_app->window();
    const QSize before = window.size();
    QCOMPARE(before, QSize(550, 450));
    // Resizes in the first half second are the palette's own placement, not the user's.
    QTest::qWait(600);
    PaletteSizeGrip* grip = m_view->sizeGrip();
    QVERIFY(grip->isVisible());
    QCOMPARE(grip->mapTo(m_view, QPoint(grip->width(), grip->height())).x(), m_view->width() - 3);
    const QPoint start = grip->mapToGlobal(QPoint(grip->width() / 2, grip->height() / 2));
    send(grip, QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(grip, QEvent::MouseMove, start + QPoint(40, 30), Qt::LeftButton);
    send(grip, QEvent::MouseMove, start + QPoint(90, 70), Qt::LeftButton);
    send(grip, QEvent::MouseButtonRelease, start + QPoint(90, 70), Qt::NoButton);
    QTRY_COMPARE(window.size(), before + QSize(90, 70));
    QTRY_COMPARE(m_app->state().appSettingsProvider().value().paletteSize.width, 640.0);
    QCOMPARE(m_app->state().appSettingsProvider().value().paletteSize.height, 520.0);
    // The grip stays in the corner.
    QCOMPARE(grip->mapTo(m_view, QPoint(grip->width(), grip->height())).x(), m_view->width() - 3);

    // The next palette opens at the stored size.
    key(Qt::Key_Escape);
    QTRY_VERIFY(!window.isVisible());
    open(u"more words"_s);
    QCOMPARE(window.size(), QSize(640, 520));
}

void TestPaletteView::anArgumentIsAskedInsideThePaletteAndEnterAccepts_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("multiLine");
    QTest::newRow("Translate to…") << u"translate to"_s << u"Translate to…"_s << u"Language"_s
                                   << u"e.g. Spanish, Japanese, Klingon, pig latin"_s << false;
    QTest::newRow("Custom Instruction")
        << u"custom instruction"_s << u"Custom Instruction"_s << u"Instruction"_s
        << u"e.g. Translate to Spanish and make it formal"_s << true;
}

void TestPaletteView::anArgumentIsAskedInsideThePaletteAndEnterAccepts()
{
    QFETCH(QString, query);
    QFETCH(QString, title);
    QFETCH(QString, label);
    QFETCH(QString, hint);
    QFETCH(bool, multiLine);
    useLocalModel(true);
    open(u"guten tag"_s);
    type(query);
    key(Qt::Key_Return);
    PaletteArgumentPrompt* prompt = m_view->argumentPrompt();
    QTRY_VERIFY(prompt->isVisible());
    // The question is the palette's own content: no other window, the keyboard in its field.
    QCOMPARE(QApplication::focusWidget(), prompt->field());
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible() || window == &m_app->window(),
                 qPrintable(window->objectName()));
    QVERIFY(!m_view->searchField()->isVisible());
    QVERIFY(!m_view->list()->isVisible());
    QCOMPARE(prompt->titleLabel()->text(), title);
    QCOMPARE(prompt->accessibleName(), title);
    QCOMPARE(prompt->caption()->text(), label);
    QCOMPARE(prompt->caption()->buddy(), prompt->field());
    QCOMPARE(prompt->field()->accessibleName(), label);
    QCOMPARE(prompt->field() == prompt->textField(), multiLine);
    QCOMPARE(multiLine ? prompt->textField()->placeholderText()
                       : prompt->lineField()->placeholderText(),
             hint);

    // Blank text: "Run" is off and Enter does nothing.
    QTest::keyClicks(prompt->field(), u"   "_s);
    QVERIFY(!prompt->runButton()->isEnabled());
    key(Qt::Key_Return);
    QVERIFY(prompt->isVisible());
    QCOMPARE(QApplication::focusWidget(), prompt->field());

    QTest::keyClicks(prompt->field(), u"Latin"_s);
    QString expected = u"Latin"_s;
    if (multiLine) {
        // Shift+Enter starts a new line of the instruction; Enter alone runs it.
        key(Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(prompt->field(), u"and brief  "_s);
        expected = u"Latin\nand brief"_s;
        QVERIFY(prompt->isVisible());
    }
    QVERIFY(prompt->runButton()->isEnabled());
    key(Qt::Key_Return);
    QTRY_VERIFY(!prompt->isVisible());
    QVERIFY(m_view->searchField()->hasFocus());
    QTRY_COMPARE(m_provider->chatRequestCount(), 1);
    QString sent;
    for (const QJsonValue& message : m_provider->lastChatBody().value(u"messages"_s).toArray())
        sent += message.toObject().value(u"content"_s).toString() + u'\n';
    QVERIFY2(sent.contains(expected), qPrintable(sent));

    // The keys are still the palette's: Enter accepts the finished result.
    QTRY_VERIFY(m_view->findChild<QToolButton*>(u"chainButton"_s)->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_view->searchField());
    key(Qt::Key_Return);
    QTRY_COMPARE(m_app->keys.pastedTexts, QStringList{u"Slowly written words."_s});
}

void TestPaletteView::escapeInTheQuestionGoesBackToTheList()
{
    useLocalModel(true);
    open(u"guten tag"_s);
    type(u"custom instruction"_s);
    key(Qt::Key_Return);
    PaletteArgumentPrompt* prompt = m_view->argumentPrompt();
    QTRY_VERIFY(prompt->isVisible());
    QTest::keyClicks(prompt->field(), u"be brief"_s);
    // Tab goes round the question's own controls.
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), prompt->cancelButton());
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), prompt->runButton());
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), prompt->field());

    key(Qt::Key_Escape);
    QTRY_VERIFY(!prompt->isVisible());
    QVERIFY(m_view->isVisible());
    QCOMPARE(m_app->state().appModeProvider().value(), AppMode::palette);
    QVERIFY(m_view->list()->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_view->searchField());
    QCOMPARE(m_view->searchField()->text(), u"custom instruction"_s);
    QTest::qWait(200);
    QCOMPARE(m_provider->chatRequestCount(), 0);

    // Asked again, it starts empty; "Cancel" goes back the same way.
    key(Qt::Key_Return);
    QTRY_VERIFY(prompt->isVisible());
    QCOMPARE(prompt->argument(), QString());
    QTest::mouseClick(prompt->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!prompt->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_view->searchField());
    QCOMPARE(m_provider->chatRequestCount(), 0);
}

void TestPaletteView::aPromptLeftOpenAcrossAnExpandRunsNothing()
{
    useLocalModel(true);
    open(u"guten tag"_s);
    type(u"translate to"_s);
    key(Qt::Key_Return);
    PaletteArgumentPrompt* prompt = m_view->argumentPrompt();
    QTRY_VERIFY(prompt->isVisible());
    QTest::keyClicks(prompt->field(), u"Latin"_s);
    // The hotkey again, once the palette settled: it grows into the full window.
    QTest::qWait(400);
    m_app->pressHotkey();
    QTRY_COMPARE(m_app->state().appModeProvider().value(), AppMode::fullWindow);
    // The prompt went with the palette's screen, and nothing ran, streamed or pasted.
    QTRY_VERIFY(!prompt->isAsking());
    QTest::qWait(300);
    QCOMPARE(m_provider->chatRequestCount(), 0);
    QVERIFY(m_app->keys.pastedTexts.isEmpty());
    QVERIFY(m_app->window().isVisible());
    auto* output = m_app->find<QPlainTextEdit>(u"outputPane"_s);
    QCOMPARE(output->toPlainText(), QString());
    QCOMPARE(m_app->find<QPlainTextEdit>(u"inputPane"_s)->toPlainText(), u"guten tag"_s);
    // The next palette shows its list, not the old question.
    m_app->window().hide();
    open(u"more words"_s);
    QVERIFY(!prompt->isVisible());
    QVERIFY(m_view->list()->isVisible());
}

void TestPaletteView::settingsHoldsTheKeysWhileTheWindowBehindRests()
{
    // Opened as `Quellor_Text settings ai` opens it, over a fresh full window.
    m_app->app().openSettings(u"ai"_s);
    PreferencesDialog* settings = nullptr;
    QTRY_VERIFY((settings = m_app->find<PreferencesDialog>(u"preferencesDialog"_s)));
    QTRY_VERIFY(settings->isVisible());
    m_app->activate();
    auto* input = m_app->find<QPlainTextEdit>(u"inputPane"_s);
    QVERIFY(input->isVisible());
    // The full window places its own focus a moment after showing; Settings keeps it.
    QTest::qWait(200);
    QVERIFY(QApplication::focusWidget());
    QVERIFY2(settings->panel()->isAncestorOf(QApplication::focusWidget()),
             qPrintable(QApplication::focusWidget()->objectName()));

    // Keys meant for the window behind reach nothing there.
    QTest::keyClicks(input, u"sk-typed"_s);
    QTest::keyClicks(QApplication::focusWidget(), u"sk-typed"_s);
    QCOMPARE(input->toPlainText(), QString());
    // Tab and Shift+Tab go round inside Settings.
    QSet<QWidget*> visited;
    for (int i = 0; i < 30; ++i) {
        key(i < 15 ? Qt::Key_Tab : Qt::Key_Backtab, i < 15 ? Qt::NoModifier : Qt::ShiftModifier);
        QVERIFY2(settings->panel()->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QString::number(i)));
        visited.insert(QApplication::focusWidget());
    }
    QVERIFY(visited.size() > 5);

    // Escape closes it; the window takes keys again, in its Input pane.
    key(Qt::Key_Escape);
    QTRY_VERIFY(!settings->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), input);
    QTest::keyClicks(input, u"words"_s);
    QCOMPARE(input->toPlainText(), u"words"_s);
}

void TestPaletteView::closingTheWindowClosesSettingsAndThePaletteShowsNone()
{
    m_app->app().openSettings(u"ai"_s);
    PreferencesDialog* settings = nullptr;
    QTRY_VERIFY((settings = m_app->find<PreferencesDialog>(u"preferencesDialog"_s)));
    QTRY_VERIFY(settings->isVisible());
    m_app->activate();

    // The window manager's close button: the program goes on in the tray.
    m_app->window().close();
    QTRY_VERIFY(!m_app->window().isVisible());
    QVERIFY(settings->isHidden());

    // The next palettes open clean, and take the keys.
    for (const QString& text : {u"some words"_s, u"more words"_s}) {
        open(text);
        QVERIFY(!settings->isVisible());
        QVERIFY(m_view->isEnabled());
        type(u"upper"_s);
        QCOMPARE(m_view->searchField()->text(), u"upper"_s);
        m_app->window().hide();
    }
}

void TestPaletteView::theFullWindowGoesOnWithThePalettesWork_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("transformId");
    QTest::addColumn<bool>("byHotkey");
    QTest::addColumn<QString>("result");
    QTest::newRow("an instant result, through the open-in-full button")
        << u"upper"_s << u"case.upper"_s << false << u"SOME WORDS"_s;
    QTest::newRow("an answer still streaming, through the hotkey again")
        << u"formal"_s << u"tone.formal"_s << true << u"Slowly written words."_s;
}

void TestPaletteView::theFullWindowGoesOnWithThePalettesWork()
{
    QFETCH(QString, query);
    QFETCH(QString, transformId);
    QFETCH(bool, byHotkey);
    QFETCH(QString, result);
    useLocalModel(true);
    // Slow enough to be still streaming when the palette grows.
    m_provider->answer(
        {{u"Slowly"_s, u" written"_s, u" words."_s}, FakeProvider::Usage{4, 3}, 64, 300});
    auto* full = m_app->find<FullWindowView>(u"fullWindow"_s);
    // Opened as a window of its own, it has no window to paste back into.
    QVERIFY(!full->pasteBackButton()->isVisibleTo(full));

    open(u"some words"_s);
    type(query);
    key(Qt::Key_Return);
    // Part of the answer is in (or all of an instant result), and the palette has settled.
    QTRY_VERIFY(!m_view->previewBody()->toPlainText().isEmpty());
    QTest::qWait(400);
    const QString shown = m_view->previewBody()->toPlainText();
    if (byHotkey) {
        QVERIFY(m_app->find<Spinner>(u"previewSpinner"_s)->isVisible()); // still streaming
        m_app->pressHotkey();
    } else {
        QTest::mouseClick(m_app->find<QToolButton>(u"expandButton"_s), Qt::LeftButton);
    }
    QTRY_COMPARE(m_app->state().appModeProvider().value(), AppMode::fullWindow);
    QTRY_VERIFY(full->isVisible());
    m_app->activate();

    // The same transform, its result where the palette left it, the answer going on.
    QCOMPARE(m_app->state().selectedTransformIdProvider().value(), std::optional(transformId));
    QCOMPARE(full->input()->toPlainText(), u"some words"_s);
    QVERIFY(full->output()->toPlainText().startsWith(shown));
    QTRY_COMPARE(full->output()->toPlainText(), result);
    QTRY_VERIFY(full->pasteBackButton()->isEnabled());
    QVERIFY(full->pasteBackButton()->isVisible());
    QVERIFY(!full->pasteBackButton()->toolTip().isEmpty());
    QVERIFY(full->pasteBackButton()->focusPolicy() & Qt::TabFocus);
    // Asked once and billed once; the one run is in the history.
    QCOMPARE(m_provider->chatRequestCount(), byHotkey ? 1 : 0);
    if (byHotkey) {
        QTRY_COMPARE(awaitFuture(m_app->state().usageRecorderProvider().query(std::nullopt)).size(),
                     1);
        QVERIFY(m_app->find<QWidget>(u"outputFooter"_s)->isVisible());
    }
    QTRY_COMPARE(awaitFuture(m_app->state().historyDaoProvider().recentHistory()).size(), 1);

    // Ctrl+Enter takes the result back to the window it came from, as the palette does.
    QTRY_VERIFY(full->searchField()->hasFocus());
    key(Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(m_app->keys.pastedTexts, QStringList{result});
    QVERIFY(m_app->host().calls.contains(u"restoreFrontApp"_s));
    QVERIFY(!m_app->window().isVisible());
    QCOMPARE(full->input()->toPlainText(), u"some words"_s); // the typed text stays
    QCOMPARE(awaitFuture(m_app->state().historyDaoProvider().recentHistory()).size(), 1);
    // Shown again from the tray, it is no trip back any more.
    m_app->state().windowServiceProvider().showFullWindow();
    QTRY_VERIFY(full->isVisible());
    QVERIFY(!full->pasteBackButton()->isVisible());
}

void TestPaletteView::openingThePaletteClosesOnlyOurDialogs()
{
    // A dialog of the program's window (an argument prompt from the full window) and a
    // window that is not ours to close (the host's About box has no parent).
    auto asked = TransformArgumentDialog::ask(&m_app->window(), u"hint"_s, u"Language"_s,
                                              u"Translate to…"_s);
    TransformArgumentDialog* prompt = m_app->window().findChild<TransformArgumentDialog*>();
    QVERIFY(prompt);
    QPointer<TransformArgumentDialog> guard(prompt);
    QMessageBox about;
    about.setWindowTitle(u"About Quellor Text"_s);
    about.show();
    QTRY_VERIFY(prompt->isVisible());
    QVERIFY(about.isVisible());

    open(u"some words"_s);
    QTRY_VERIFY(asked.isFinished());
    QCOMPARE(asked.result(), std::optional<QString>());
    QVERIFY(!guard || !guard->isVisible());
    QVERIFY(about.isVisible());
}

void TestPaletteView::aNewCaptureStartsAFreshPalette()
{
    open(u"first"_s);
    runAndWait(u"upper"_s);
    key(Qt::Key_Tab);
    type(u"snake"_s);
    QTRY_VERIFY(m_view->trail()->isVisible());
    // The window goes away without accepting (another program took the focus), then the
    // hotkey is pressed over a new selection.
    m_app->window().hide();
    open(u"second"_s);
    QCOMPARE(m_view->searchField()->text(), QString());
    QVERIFY(!m_view->trail()->isVisible());
    QVERIFY(!m_view->preview()->isVisible());
    QCOMPARE(m_view->sourceStrip()->text(), u"second"_s);
    QCOMPARE(m_view->list()->currentIndex().row(), 0);
    QCOMPARE(m_view->list()->verticalScrollBar()->value(), 0);
}

void TestPaletteView::iconsAreDrawnAndTheSpinnerTurns()
{
    useLocalModel(true);
    open(u"some words"_s);
    // Every button of the palette carries an icon of the set and no text glyph.
    for (QToolButton* button : m_view->findChildren<QToolButton*>()) {
        if (button->objectName().isEmpty())
            continue; // the search field's own icon, drawn by the field
        QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
        QVERIFY2(button->text().isEmpty(), qPrintable(button->text()));
        QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
    }
    QVERIFY(!m_view->searchField()->actions().isEmpty()); // the search icon
    type(u"formal"_s);
    key(Qt::Key_Return);
    auto* spinner = m_app->find<Spinner>(u"previewSpinner"_s);
    QTRY_VERIFY(spinner->isVisible());
    QVERIFY(m_app->find<QLabel>(u"previewGenerating"_s)->isVisible());
    QCOMPARE(m_view->footer()->text(), u"Streaming result… · Esc to cancel"_s);
    const double angle = spinner->angle();
    QTRY_VERIFY(spinner->angle() != angle);
    QTRY_VERIFY(!spinner->isVisible());
    QVERIFY(!spinner->isTurning());
    QCOMPARE(m_view->previewBody()->toPlainText(), u"Slowly written words."_s);
}

QTEST_MAIN(TestPaletteView)
#include "tst_palette_view.moc"
