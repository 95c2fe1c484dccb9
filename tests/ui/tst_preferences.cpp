// SPDX-License-Identifier: MIT
// The Settings window as a user drives it: the real dialogs, pages and fields, keys and
// clicks sent with QTest, the settings checked in the real preferences file's holders.

#include "app/core/settings/preference_keys.h"
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/system_status_notifiers.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/providers/transform_list_holders.h"
#include "app/services/platform/app_actions.h"
#include "app/services/platform/hotkey_service.h"
#include "app/ui/components/elided_label.h"
#include "app/ui/components/key_caps_view.h"
#include "app/ui/components/segmented_button.h"
#include "app/ui/components/toggle_switch.h"
#include "app/ui/preferences/custom_preset_editor_dialog.h"
#include "app/ui/preferences/general_settings_view.h"
#include "app/ui/preferences/hotkey_dialogs.h"
#include "app/ui/preferences/hotkey_recorder_field.h"
#include "app/ui/preferences/hotkeys_settings_view.h"
#include "app/ui/preferences/language_picker_dialog.h"
#include "app/ui/preferences/preferences_dialog.h"
#include "app/ui/preferences/preferences_presenter.h"
#include "app/ui/preferences/preferences_sidebar.h"
#include "app/ui/preferences/reference_file_views.h"
#include "app/ui/preferences/transforms_settings_view.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/ai/pricing/pricing_catalog_source.h"
#include "halvark_core/settings/ai_settings_view.h"
#include "halvark_core/settings/api_key_input.h"
#include "halvark_core/settings/base_url_input.h"
#include "halvark_core/settings/confirm_dialog.h"
#include "halvark_core/settings/provider_settings_panel.h"
#include "halvark_core/settings/test_connection_button.h"
#include "tests/support/await_future.h"
#include "tests/support/desktop_state.h"
#include "tests/support/memory_key_store.h"
#include "tests/support/refused_port.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPromise>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The dialog of that type the page opened over the window, once it is there.
template <typename Dialog>
Dialog* openDialog(QWidget* window)
{
    // A page may open its dialog only after the event loop has run, so the search repeats for up
    // to 3 seconds. The first pass comes before any waiting, which means a dialog that is already
    // open is returned at once.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        // The search goes through all descendants of the window, so the dialog may be parented to
        // a page deep inside it. A closed dialog can stay a child for a while before it is
        // deleted, and only the visibility check keeps it from being taken for the new one.
        for (Dialog* found : window->findChildren<Dialog*>()) {
            if (found->isVisible())
                return found;
        }
        // Waiting here runs the event loop, which the pages need to answer futures and show their
        // dialogs. A plain sleep would never let the dialog appear.
        QTest::qWait(10);
    }
    // The class name goes to the log because the caller gets only a null pointer. A caller that
    // uses the result without checking it stops right after this line.
    qWarning("no %s opened", Dialog::staticMetaObject.className());
    return nullptr;
}

// The wheel turned over the middle of `widget` as the mouse does it: a spontaneous event,
// which Qt hands to the parents when the widget leaves it.
void wheelOver(QWidget* widget, int delta)
{
    // The event is aimed at the centre in both local and global coordinates. Only the angle delta
    // is filled in, with no pixel delta and no scroll phase, as a plain mouse wheel reports it; a
    // negative delta turns the wheel down, and 120 is one notch.
    const QPointF local = QRectF(widget->rect()).center();
    QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // QEvent has no public setter for this flag, so QtTest's helper class sets it. Without the
    // flag, QApplication would give the event to this widget alone and a page behind it could not
    // scroll.
    QSpontaneKeyEvent::setSpontaneous(&event);
    // The event goes through notify() and not sendEvent(), because sendEvent() clears the
    // spontaneous flag set just above.
    qApp->notify(widget, &event);
}

// Every item view that asks its style says a single click activates, as some desktops set.
class SingleClickStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only this one hint is answered here. Every other hint goes on to the proxied style, so
        // that the list under test differs from an ordinary one in nothing but the click
        // behaviour.
        if (hint == SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Gives the caps a user would see in the field: a hidden caps view counts as an empty list,
// whatever it still holds. The check is isVisible(), so the field and its parents must have been
// shown first, or the answer is empty even with a chord recorded.
QStringList capsOf(HotkeyRecorderField* field)
{
    return field->caps()->isVisible() ? field->caps()->caps() : QStringList();
}

} // namespace

// QtTest runs init() before and cleanup() after each test function and each data row, so no
// settings, files or dialogs pass from one case to the next. Most tests go through open() and
// page(); some build a single dialog, field or view directly when the rest of the window does not
// matter.
class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The window.
    void opensOnTheAskedPageOverTheFullWindow();
    void escapeTheCloseButtonAndAClickOutsideCloseIt();
    void theSidebarTurnsThePagesAndTabStaysInside();
    void everyControlOfAPageIsReachedByTabAndNamed_data();
    void everyControlOfAPageIsReachedByTabAndNamed();
    void everyControlOfTheDialogsIsNamed();
    void theActionsOpenItOnceAndTurnItToTheAskedPage();
    void thePaletteTakingTheWindowClosesIt();

    // General.
    void generalControlsStoreTheirSettings();
    void conditionalSectionsFollowWhatTheDesktopSupports();

    // Hotkeys.
    void recordingAChordByPressingKeysStoresIt();
    void aChordWithoutAModifierCannotBeSaved();
    void theDialogGrowsWhenItsErrorLineShows();
    void heldModifiersShowAsPendingCaps();
    void escapeWhileRecordingKeepsTheChordAndTheDialog();
    void aChordAnotherProgramHoldsIsRefusedInItsWords();
    void resetToDefaultRemovesTheStoredChord();
    void addingATransformHotkey();
    void transformHotkeyConflicts_data();
    void transformHotkeyConflicts();
    void tilesOfRemovedTransformsCanBeDeleted();

    // Transforms.
    void addingACustomTransformFromTheKeyboard();
    void namesAndInstructionsThatCannotBeSaved();
    void linkingAFileStoresItsPath();
    void badReferenceFilesAreRefusedWhenLinking_data();
    void badReferenceFilesAreRefusedWhenLinking();
    void aFileRemovedAfterLinkingShowsAsAProblem();
    void importingAppendsTheFileText();
    void theFollowFileWording();
    void editingKeepsOrClearsTheLink();
    void deletingAsksFirst();
    void languagesAreAddedAndRemoved();
    void unknownLanguageCodesAreKeptButNotShown();
    void theFileDialogOffersMarkdownAndTextFiles();

    // What outlives a visit, and the wheel.
    void aLinkedFileRemovedWhileSettingsWasClosedShowsAsNotFound();
    void closingSettingsForgetsUnsavedTextAndTheLastTest();
    void theWheelOverAnUnfocusedDropDownScrollsThePage_data();
    void theWheelOverAnUnfocusedDropDownScrollsThePage();
    void oneClickAddsALanguageOnceWhereAClickActivates();
    void aRepeatedIdIsNeverStored();

private:
    // Opens Settings on a page through the presenter, or turns an open one to it, and returns the
    // presenter's dialog. The dialog stays the property of the fixture and must not be deleted by
    // a test.
    PreferencesDialog* open(PreferencesCategory page);
    QWidget* page(PreferencesCategory category);
    void respondToPicker(const std::optional<QString>& path) { m_pickedPath = path; }
    // Writes a file into the desktop state's own directory and returns its full path. Writing the
    // same name twice replaces the content, which the tests use to bring a removed file back.
    QString writeFile(const QString& name, const QByteArray& bytes);

    // Holds the settings store, the state container, the fake host and hotkey backend, and the
    // directory for the test's files. Nearly everything else in the fixture refers into it, so it
    // is made before those and released after them, except for the pricing objects.
    std::unique_ptr<DesktopState> m_desktop;
    // The state keeps using this catalog and the source below through raw pointers, so both must
    // outlive m_desktop.
    std::unique_ptr<PricingCatalog> m_pricing;
    std::unique_ptr<PricingCatalogSource> m_pricingSource;
    // Points into m_desktop and owns nothing. It is valid from init() until cleanup() releases
    // m_desktop.
    StateContainer* m_state = nullptr;
    std::unique_ptr<HotkeyService> m_hotkeys;
    // The top-level window the Settings dialog is laid over. Dialogs opened from a page are found
    // by searching its children.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<PreferencesPresenter> m_presenter;
    std::optional<QString> m_pickedPath;
    int m_picks = 0;
};

// The order of the steps matters: the desktop state comes first, the overrides go in before the
// presenter exists so that pages are built on them, and the services are complete before the page
// factory copies them.
void TestPreferences::init()
{
    m_desktop = std::make_unique<DesktopState>(this);
    m_state = &m_desktop->state;
    // The AI Models page: the bundled prices, no feed to reach, keys in memory.
    m_pricing = std::make_unique<PricingCatalog>();
    m_pricingSource = std::make_unique<PricingCatalogSource>(
        *m_pricing, m_desktop->dir.filePath(u"pricing.json"_s), u"http://127.0.0.1:9/api.json"_s);
    m_pricingSource->loadBundled();
    // The state gets plain pointers for the catalog and its source, while the key store is handed
    // over with its ownership. That is why the first two are fixture members and the key store is
    // not.
    m_state->overridePricingCatalog(m_pricing.get());
    m_state->overridePricingCatalogSource(m_pricingSource.get());
    m_state->overrideApiKeyStore(std::make_unique<MemoryKeyStore>());
    // Both callbacks do nothing, since the tests use this service only to probe whether a chord is
    // free, never to react to a pressed hotkey.
    m_hotkeys = std::make_unique<HotkeyService>(
        m_desktop->hotkeys, [] {}, [](const QString&) {});
    m_window = std::make_unique<QWidget>();
    // The size leaves room around the 820 by 600 panel, so the panel takes its full size and a
    // dimmed border is left to click on.
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_pickedPath.reset();
    m_picks = 0;
    PreferencesServices services;
    services.state = m_state;
    // The lambda looks up m_hotkeys each time it is called, so the service has to live as long as
    // a page can ask for a probe. cleanup() keeps to this by dropping the presenter first.
    services.probeHotkey = [this](const KeyChord& chord) {
        return m_hotkeys->probe(chord);
    };
    // The file dialog is the desktop's; these tests answer for the user.
    services.pickFile = [this](QWidget*) {
        ++m_picks;
        // The promise is started, given its result and finished before the future is returned, so
        // the page receives a future that is already complete. The result outlives the local
        // promise because the future shares its state.
        QPromise<std::optional<QString>> promise;
        promise.start();
        promise.addResult(m_pickedPath);
        promise.finish();
        return promise.future();
    };
    // The factory captures the services by value. Setting a field of the local struct after this
    // statement would no longer reach the pages.
    m_presenter = std::make_unique<PreferencesPresenter>(
        m_window.get(), m_state->appModeProvider(),
        [services] { return makePreferencesPages(services); });
}

void TestPreferences::cleanup()
{
    // Released from the users down to what they use: the presenter, the window that holds the
    // dialogs, then the hotkey service that works on m_desktop. The pricing objects go last,
    // because the state inside m_desktop has raw pointers to them.
    m_presenter.reset();
    m_window.reset();
    m_hotkeys.reset();
    m_desktop.reset();
    m_pricingSource.reset();
    m_pricing.reset();
}

PreferencesDialog* TestPreferences::open(PreferencesCategory category)
{
    // The presenter takes the page as its name, not as the enum value. The future it returns is
    // dropped here; tests that care when Settings closes call present() themselves and keep it.
    m_presenter->present(preferences_category::valueName(category));
    return m_presenter->dialog();
}

QWidget* TestPreferences::page(PreferencesCategory category)
{
    // This goes through the presenter's dialog, so open() or present() has to come first.
    return m_presenter->dialog()->pageContent(category);
}

QString TestPreferences::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_desktop->dir.filePath(name);
    QFile file(path);
    // The number of bytes written is compared as well as the opening, so a short write does not
    // pass for a good file. A failure ends the whole run with qFatal, because QVERIFY returns
    // without a value and cannot be used in a function that returns a path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// ---------------------------------------------------------------------------- the window

void TestPreferences::opensOnTheAskedPageOverTheFullWindow()
{
    PreferencesDialog* dialog = open(PreferencesCategory::hotkeys);
    QVERIFY(dialog->isVisible());
    // The geometry is compared with the window's own rect, which holds only if the dialog is
    // placed in the window's coordinates and starts at its top left corner. This is also why the
    // panel's geometry can be compared with the window's rect below.
    QCOMPARE(dialog->geometry(), m_window->rect());
    QCOMPARE(dialog->panel()->size(), QSize(820, 600));
    // With a window of 1000 by 700 the panel sits at (90, 50), and both centres come out at (499,
    // 349) in QRect's whole-number arithmetic.
    QCOMPARE(dialog->panel()->geometry().center(), m_window->rect().center());
    QCOMPARE(dialog->header()->text(), u"Hotkeys"_s);
    // The sidebar counts from zero in the order of the labels below, so General is 0 and Hotkeys
    // is 3.
    QCOMPARE(dialog->sidebar()->currentIndex(), 3);
    QVERIFY(dialog->sidebar()->item(3)->isChecked());
    QCOMPARE(dialog->sidebar()->item(3)->accessibleName(), u"Hotkeys"_s);
    QCOMPARE(dialog->closeButton()->toolTip(), u"Close"_s);
    // Every page is in the sidebar, in order, with an icon.
    const QStringList labels{u"General"_s, u"AI Models"_s, u"Transforms"_s, u"Hotkeys"_s,
                             u"Usage"_s};
    for (int i = 0; i < labels.size(); ++i) {
        QCOMPARE(dialog->sidebar()->item(i)->text(), labels.at(i));
        QVERIFY(!dialog->sidebar()->item(i)->icon().isNull());
    }
    QCOMPARE(page(PreferencesCategory::ai)->objectName(), u"aiSettings"_s);
    QCOMPARE(page(PreferencesCategory::usage)->objectName(), u"usageSettings"_s);

    // A smaller window keeps the panel inside it.
    m_window->resize(700, 500);
    // The new size of 700 by 500 is smaller than the panel's usual 820 by 600 in both directions,
    // so the panel has to shrink, not just move. The comparison is retried because the dialog
    // follows the window through events.
    QTRY_COMPARE(dialog->geometry(), m_window->rect());
    QVERIFY(m_window->rect().contains(dialog->panel()->geometry()));
}

void TestPreferences::escapeTheCloseButtonAndAClickOutsideCloseIt()
{
    // The future is kept to show that closing the dialog also completes the request that opened
    // it; a dialog that was merely hidden would leave its caller waiting.
    QFuture<QVariant> shown = m_presenter->present(u"general"_s);
    PreferencesDialog* dialog = m_presenter->dialog();
    // The key goes to whatever control has the focus, as a real key press would, so Escape must
    // find its way from there to the dialog. The dialog itself is the target only when nothing is
    // focused.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                    Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QTRY_VERIFY(shown.isFinished());

    shown = m_presenter->present(u"general"_s);
    // A click inside the panel leaves it open; one on the dimmed layer closes it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->panel()->geometry().center());
    // The click is delivered to the dialog itself and not to a child under that point, so this
    // checks that the dialog compares the position with the panel before it decides to close.
    QVERIFY(dialog->isVisible());
    // The panel starts at (90, 50) in this window, so (5, 5) lies well outside it on the dimmed
    // layer.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!dialog->isVisible());
    QTRY_VERIFY(shown.isFinished());

    // The pointer from the first opening is used again: the presenter shows the same dialog object
    // each time instead of making a new one.
    shown = m_presenter->present(u"general"_s);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QTRY_VERIFY(shown.isFinished());
}

void TestPreferences::theSidebarTurnsThePagesAndTabStaysInside()
{
    PreferencesDialog* dialog = open(PreferencesCategory::general);
    QTest::mouseClick(dialog->sidebar()->item(2), Qt::LeftButton);
    QCOMPARE(dialog->currentCategory(), PreferencesCategory::transforms);
    QCOMPARE(dialog->header()->text(), u"Transforms"_s);
    // Arrow keys move between the items; Space chooses.
    dialog->sidebar()->item(2)->setFocus();
    // Each key is sent to the item that should have the focus by then, and the focus is checked in
    // between. Down from item 2 must land on item 3 before Space can choose Hotkeys.
    QTest::keyClick(dialog->sidebar()->item(2), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), dialog->sidebar()->item(3));
    QTest::keyClick(dialog->sidebar()->item(3), Qt::Key_Space);
    QCOMPARE(dialog->currentCategory(), PreferencesCategory::hotkeys);

    // Tab walks through the panel's controls and comes back round, never leaving it.
    QSet<QWidget*> visited;
    // The number of presses is fixed, and the checks after the loop show it was enough: the walk
    // starts on sidebar item 3, which counts as visited only once Tab has come back to it. Each
    // press goes to the current focus widget, since the target changes every time.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY2(dialog->panel()->isAncestorOf(focus), focus->metaObject()->className());
        visited.insert(focus);
    }
    QVERIFY(visited.contains(dialog->closeButton()));
    // The sidebar is one stop, on the chosen page's item, like a tab list; arrows move on.
    QVERIFY(visited.contains(dialog->sidebar()->item(3)));
    QVERIFY(!visited.contains(dialog->sidebar()->item(0)));
    // This button belongs to the Hotkeys page, so finding it shows that Tab went into the page
    // content and not only round the sidebar and the close button.
    QVERIFY(visited.contains(m_window->findChild<QPushButton*>(u"addTransformHotkey"_s)));
    // Every control that takes the focus has a name for screen readers.
    for (QWidget* widget : std::as_const(visited)) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), widget->metaObject()->className());
    }
}

void TestPreferences::everyControlOfAPageIsReachedByTabAndNamed_data()
{
    // The page travels as an int and is cast back to the enum in the test, so the data table needs
    // no metatype for the enum.
    QTest::addColumn<int>("categoryValue");
    QTest::newRow("the General page") << int(PreferencesCategory::general);
    QTest::newRow("the Transforms page with presets, a linked file and languages")
        << int(PreferencesCategory::transforms);
    QTest::newRow("the Hotkeys page with a transform hotkey") << int(PreferencesCategory::hotkeys);
}

void TestPreferences::everyControlOfAPageIsReachedByTabAndNamed()
{
    QFETCH(int, categoryValue);
    const auto category = PreferencesCategory(categoryValue);
    // The stored data brings out controls that an empty page does not have: tiles with their
    // buttons for a plain preset and for one with a linked file, language chips, and a hotkey
    // tile. Without it the Tab walk would miss most of what can go wrong.
    m_state->customPresetsProvider().add(u"Voice"_s, u"Sound like me"_s, std::nullopt,
                                         ModelTier::standard);
    QFuture<void> written;
    m_state->customPresetsProvider().add(u"Glossary"_s, u"Use the terms"_s,
                                         writeFile(u"terms.md"_s, "# Terms\n"), ModelTier::light,
                                         &written);
    // The writes are awaited before Settings opens, so the page is built with the presets,
    // languages and hotkey in place and its Tab order does not change during the walk.
    awaitFuture(written);
    awaitFuture(m_state->appSettingsProvider().setTranslationLanguages({u"de"_s, u"ja"_s}));
    awaitFuture(m_state->transformHotkeysProvider().setFor(
        {u"case.upper"_s,
         KeyChord::create(KeyboardKey::logical(Qt::Key_U), QStringList{u"control"_s, u"alt"_s}),
         false}));
    PreferencesDialog* dialog = open(category);
    QWidget* content = page(category);
    // The focus arrives only once the window is active, which happens through events. The walk
    // needs a focus widget to send its first Tab to.
    QTRY_VERIFY(QApplication::focusWidget());

    // Round the panel once with Tab, from the page's sidebar item back to it.
    QWidget* start = QApplication::focusWidget();
    QSet<QWidget*> visited;
    // The loop ends when the focus is back at its start; 200 is only a limit, so a chain that
    // never returns ends in the failed comparison below instead of an endless loop. The start
    // itself is not added to the visited set.
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (focus == start)
            break;
        visited.insert(focus);
    }
    QCOMPARE(QApplication::focusWidget(), start);

    // Everything on the page that takes the focus was reached, and is named.
    int controls = 0;
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        // Focus policies are combinations of flags, so the test for TabFocus also matches
        // StrongFocus and WheelFocus. Hidden and disabled controls are left out because Tab
        // rightly passes them by.
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(dialog->panel()) ||
            !widget->isEnabled())
            continue;
        ++controls;
        const QByteArray what =
            widget->metaObject()->className() + QByteArray(" ") + widget->objectName().toUtf8();
        QVERIFY2(visited.contains(widget), QByteArray("not reached by Tab: " + what).constData());
    }
    // This guards the loop above: if the filter matched nothing, each check inside it would pass
    // without having looked at a single control.
    QVERIFY(controls >= 4);
    for (QWidget* widget : std::as_const(visited)) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        const QByteArray what =
            widget->metaObject()->className() + QByteArray(" ") + widget->objectName().toUtf8();
        QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(),
                 QByteArray("no accessible name: " + what).constData());
    }
}

void TestPreferences::everyControlOfTheDialogsIsNamed()
{
    // Each dialog as its page's button opens it; every control that takes the focus.
    const auto checkNames = [](QDialog* dialog) {
        QVERIFY(dialog);
        int controls = 0;
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            // Unlike the page walk, this filter keeps disabled controls. A Save button that is
            // still waiting for input needs a name as well.
            if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(dialog))
                continue;
            ++controls;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            const QByteArray what = dialog->metaObject()->className() + QByteArray(": ") +
                                    widget->metaObject()->className() + QByteArray(" ") +
                                    widget->objectName().toUtf8();
            QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(),
                     QByteArray("no accessible name: " + what).constData());
        }
        QVERIFY(controls >= 3);
        dialog->reject();
    };
    open(PreferencesCategory::hotkeys);
    auto* hotkeys = qobject_cast<HotkeysSettingsView*>(page(PreferencesCategory::hotkeys));
    QTest::mouseClick(hotkeys->changeGlobalButton(), Qt::LeftButton);
    checkNames(openDialog<HotkeyRecorderDialog>(m_window.get()));
    QTest::mouseClick(hotkeys->addButton(), Qt::LeftButton);
    checkNames(openDialog<TransformHotkeyEditorDialog>(m_window.get()));

    open(PreferencesCategory::transforms);
    auto* transforms = qobject_cast<TransformsSettingsView*>(page(PreferencesCategory::transforms));
    QTest::mouseClick(transforms->addPresetButton(), Qt::LeftButton);
    checkNames(openDialog<CustomPresetEditorDialog>(m_window.get()));
    QTest::mouseClick(transforms->addLanguageButton(), Qt::LeftButton);
    checkNames(openDialog<LanguagePickerDialog>(m_window.get()));
}

void TestPreferences::theActionsOpenItOnceAndTurnItToTheAskedPage()
{
    AppActions actions(*m_state);
    // Two callbacks are registered: the first opens Settings and returns the future of that visit,
    // the second only turns an open dialog to another page. Which one runs depends on whether the
    // dialog is already open.
    actions.setDialogPresenter(
        AppActions::Dialog::preferences,
        [this](const QVariant& request) { return m_presenter->present(request); },
        [this](const QVariant& request) { m_presenter->retarget(request); });
    QFuture<void> first = actions.openPreferences(PreferencesCategory::hotkeys);
    PreferencesDialog* dialog = m_presenter->dialog();
    QCOMPARE(dialog->currentCategory(), PreferencesCategory::hotkeys);
    // The spy is attached after the dialog has opened, so it counts closings from here on. It must
    // stand at one after the first reject(), even though the dialog has been opened again by then.
    QSignalSpy finished(dialog, &QDialog::finished);
    // A second request while it is open turns the page; no second window.
    QFuture<void> second = actions.openPreferences(PreferencesCategory::transforms);
    // The second request finishes while the dialog is still open, because it only turned the page.
    // The first belongs to the visit itself and must stay unfinished until the dialog is closed.
    QTRY_VERIFY(second.isFinished());
    QCOMPARE(dialog->currentCategory(), PreferencesCategory::transforms);
    QCOMPARE(m_window->findChildren<PreferencesDialog*>().size(), 1);
    QVERIFY(!first.isFinished());
    dialog->reject();
    QTRY_VERIFY(first.isFinished());
    QVERIFY(!actions.isDialogOpen(AppActions::Dialog::preferences));
    // The next opening starts on the page asked for (general by default).
    QFuture<void> third = actions.openPreferences();
    // The dialog was closed on Transforms, so landing on General shows that a new visit does not
    // take up the page of the last one.
    QCOMPARE(dialog->currentCategory(), PreferencesCategory::general);
    QCOMPARE(finished.size(), 1);
    // Closed before the actions go, so no answer is left for them.
    dialog->reject();
    QTRY_VERIFY(third.isFinished());
}

void TestPreferences::thePaletteTakingTheWindowClosesIt()
{
    PreferencesDialog* dialog = open(PreferencesCategory::general);
    // The presenter was given this mode holder in init(). The dialog has to be hidden by the time
    // replace() returns, which is why the next check does not wait.
    m_state->appModeProvider().replace(AppMode::palette);
    QVERIFY(!dialog->isVisible());
}

// ---------------------------------------------------------------------------- General

void TestPreferences::generalControlsStoreTheirSettings()
{
    open(PreferencesCategory::general);
    auto* general = qobject_cast<GeneralSettingsView*>(page(PreferencesCategory::general));
    QVERIFY(general);
    AppSettingsNotifier& settings = m_state->appSettingsProvider();

    // "Auto" is the system theme mode; "Dark" is dark.
    QTest::mouseClick(general->themeSelector()->segment(1), Qt::LeftButton);
    // The stored value is read straight after each click, with no waiting: the settings holder
    // changes at once, and only the file may be written later.
    QCOMPARE(settings.value().themeMode, ThemeMode::dark);
    QTest::mouseClick(general->themeSelector()->segment(2), Qt::LeftButton);
    QCOMPARE(settings.value().themeMode, ThemeMode::system);
    QCOMPARE(general->themeSelector()->segment(2)->text(), u"Auto"_s);

    QVERIFY(general->autoPasteSwitch()->isChecked());
    // Auto paste starts switched on, so one click must store false. The switches after it start
    // off and are turned with the keyboard, so that both ways of using a switch are covered.
    QTest::mouseClick(general->autoPasteSwitch(), Qt::LeftButton);
    QCOMPARE(settings.value().autoPasteEnabled, false);
    general->vimModeSwitch()->setFocus();
    QTest::keyClick(general->vimModeSwitch(), Qt::Key_Space);
    QCOMPARE(settings.value().vimModeEnabled, true);
    QVERIFY(!general->alwaysCopySwitch()->isChecked());
    QCOMPARE(general->alwaysCopySwitch()->accessibleName(),
             u"Always copy the selection with Ctrl+C"_s);
    general->alwaysCopySwitch()->setFocus();
    QTest::keyClick(general->alwaysCopySwitch(), Qt::Key_Space);
    QCOMPARE(settings.value().alwaysCopySelection, true);

    // The drop-down shows the stored position and stores the chosen one.
    settings.setPalettePosition(PalettePosition::topRight);
    QCOMPARE(general->positionMenu()->currentText(), u"Top right"_s);
    general->positionMenu()->setFocus();
    // Down moves a closed drop-down one entry on. From top right the next entry is bottom left, so
    // the result also fixes the order of those two in the list.
    QTest::keyClick(general->positionMenu(), Qt::Key_Down);
    QCOMPARE(settings.value().palettePosition, PalettePosition::bottomLeft);
    QCOMPARE(general->positionMenu()->count(), 7);
    QCOMPARE(general->positionMenu()->itemText(0), u"Center"_s);

    // Written to the preferences file, not only held.
    m_desktop->store.flush();
    const AppSettings stored = AppSettingsNotifier::read(m_desktop->store, QLocale::c());
    QCOMPARE(stored.themeMode, ThemeMode::system);
    QCOMPARE(stored.vimModeEnabled, true);
    QCOMPARE(stored.alwaysCopySelection, true);
    QCOMPARE(stored.palettePosition, PalettePosition::bottomLeft);
}

void TestPreferences::conditionalSectionsFollowWhatTheDesktopSupports()
{
    // Supported, and known: the Startup section with its switch.
    open(PreferencesCategory::general);
    auto* general = qobject_cast<GeneralSettingsView*>(page(PreferencesCategory::general));
    // Whether launch at login is supported is answered asynchronously, so the section appears a
    // little after the page does, and its switch can be used only once the current state is known
    // as well.
    QTRY_VERIFY(general->startupSection()->isVisibleTo(general));
    QTRY_VERIFY(general->launchAtLoginSwitch()->isEnabled());
    QTest::mouseClick(general->launchAtLoginSwitch(), Qt::LeftButton);
    // On once the host reports it; disabled while the state is loading.
    QTRY_VERIFY(m_desktop->host.autostartEnabled);
    // The order of these checks follows the change: the host is switched first, then the state is
    // read again and is loading for a moment. The next line does not wait, so it looks at the
    // switch while that loading is still going on.
    QTRY_VERIFY(m_state->startupEnabledProvider().value().isLoading());
    QVERIFY(!general->launchAtLoginSwitch()->isEnabled());
    QTRY_VERIFY(general->launchAtLoginSwitch()->isChecked());
    // Updates come from the distribution here: no Updates section.
    QVERIFY(!general->updatesSection()->isVisibleTo(general));
    // isHidden() asks only whether the card itself was hidden on purpose, so the answer does not
    // depend on scrolling or on the window around it.
    QVERIFY(!general->findChild<QWidget*>(u"captureStatusCard"_s)->isHidden());

    // Where launch at login is not supported, the section is absent; where updates come
    // from us, the Updates section is there.
    m_presenter.reset();
    DesktopState unsupported(this);
    // The host is changed before anything asks the state about startup support, so the first
    // answer is already no.
    unsupported.host.autostartSupported = false;
    // The view is built directly, with the flag for the Updates section set to true where the
    // window above had that section hidden. It is declared after the state it refers to and is
    // therefore destroyed before it.
    GeneralSettingsView view({unsupported.state.appSettingsProvider(),
                              unsupported.state.startupSupportedProvider(),
                              unsupported.state.startupEnabledProvider(),
                              unsupported.state.accessibilityStatusProvider(),
                              true,
                              {}});
    QVERIFY(!view.startupSection()->isVisibleTo(&view)); // still being determined
    QTRY_VERIFY(!unsupported.state.startupSupportedProvider().value().isLoading());
    // The section was hidden while the answer was pending, and it must still be hidden now that
    // the answer is no. Showing it first and removing it later would fail the earlier of the two
    // checks.
    QVERIFY(!view.startupSection()->isVisibleTo(&view));
    QVERIFY(view.updatesSection()->isVisibleTo(&view));
    QTest::mouseClick(view.updatesSwitch(), Qt::LeftButton);
    QCOMPARE(unsupported.state.appSettingsProvider().value().autoUpdateCheckEnabled, false);
}

// ---------------------------------------------------------------------------- Hotkeys

void TestPreferences::recordingAChordByPressingKeysStoresIt()
{
    open(PreferencesCategory::hotkeys);
    auto* hotkeys = qobject_cast<HotkeysSettingsView*>(page(PreferencesCategory::hotkeys));
    // Nothing is stored at this point, so the page shows the built-in chord, and its subtitle says
    // that it is the default.
    QCOMPARE(hotkeys->globalCaps()->caps(), (QStringList{u"Ctrl"_s, u"Shift"_s, u","_s}));
    QVERIFY(hotkeys->globalSubtitle()->text().startsWith(u"Default"_s));
    QCOMPARE(hotkeys->changeGlobalButton()->toolTip(), u"Change hotkey"_s);

    QTest::mouseClick(hotkeys->changeGlobalButton(), Qt::LeftButton);
    auto* dialog = openDialog<HotkeyRecorderDialog>(m_window.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), u"Set global hotkey"_s);
    // This flag is on for as long as a recorder dialog is open, and tests here wait for it to drop
    // as the sign that the dialog is done.
    QVERIFY(m_state->hotkeyRecordingActiveProvider().value());
    // The field takes the focus and shows the chord in use.
    QTRY_VERIFY(dialog->field()->hasFocus());
    QCOMPARE(capsOf(dialog->field()), (QStringList{u"Ctrl"_s, u"Shift"_s, u","_s}));

    // The modifiers travel with the key, so a single click gives the whole chord. It replaces the
    // one shown; the caps follow at once, and nothing is stored until Save is pressed.
    QTest::keyClick(dialog->field(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(capsOf(dialog->field()), (QStringList{u"Ctrl"_s, u"Alt"_s, u"J"_s}));
    QVERIFY(dialog->saveButton()->isEnabled());
    // Tab moves on to Save, Enter presses it.
    QTest::keyClick(dialog->field(), Qt::Key_Tab);
    // Tab has to leave the recording field and must not be recorded as a chord, or the dialog
    // could not be used from the keyboard alone.
    QCOMPARE(QApplication::focusWidget(), dialog->saveButton());
    QTest::keyClick(dialog->saveButton(), Qt::Key_Return);

    // Saving is asynchronous because the chord is tried first. Once the flag has dropped the
    // result is settled, and the stored value can be read without retrying.
    QTRY_VERIFY(!m_state->hotkeyRecordingActiveProvider().value());
    const std::optional<KeyChord> stored = m_state->appSettingsProvider().value().hotkey;
    QVERIFY(stored);
    QCOMPARE(describeChord(*stored), u"Ctrl+Alt+J"_s);
    QCOMPARE(stored->scope, u"system"_s);
    // Tried before it was saved, and nothing stayed grabbed by the try.
    QVERIFY(m_desktop->hotkeys.log.contains(u"?Ctrl+Alt+J"_s));
    QVERIFY(!m_desktop->hotkeys.registered().contains(u"Ctrl+Alt+J"_s));
    QCOMPARE(hotkeys->globalCaps()->caps(), (QStringList{u"Ctrl"_s, u"Alt"_s, u"J"_s}));
    QVERIFY(hotkeys->globalSubtitle()->text().startsWith(u"Press this combination"_s));
}

void TestPreferences::theDialogGrowsWhenItsErrorLineShows()
{
    open(PreferencesCategory::hotkeys);
    auto* hotkeys = qobject_cast<HotkeysSettingsView*>(page(PreferencesCategory::hotkeys));
    QTest::mouseClick(hotkeys->changeGlobalButton(), Qt::LeftButton);
    auto* dialog = openDialog<HotkeyRecorderDialog>(m_window.get());
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->field()->hasFocus());
    // Works out the height the content needs at the moment of the call. A wrapped label makes that
    // depend on the width, so heightForWidth() is asked where the layout has it and the size hint
    // otherwise. It is called again after the error appears, because the answer grows.
    auto needed = [dialog] {
        return dialog->hasHeightForWidth() ? dialog->heightForWidth(dialog->width())
                                           : dialog->sizeHint().height();
    };
    QVERIFY(dialog->height() >= needed());
    // A key without a modifier is the simplest way to bring up the error line.
    QTest::keyClick(dialog->field(), Qt::Key_K);
    QVERIFY(dialog->errorLine()->isVisible());
    // Everything it holds still fits: no line is cut, the buttons stay whole.
    QTRY_VERIFY2(dialog->height() >= needed(),
                 qPrintable(u"%1 < %2"_s.arg(dialog->height()).arg(needed())));
    // The button's position is relative to its parent, so its corner is mapped into the dialog
    // before the rectangles are compared. A dialog that stayed at its old height would have the
    // button cut off at the bottom edge.
    QVERIFY(dialog->rect().contains(
        QRect(dialog->saveButton()->mapTo(dialog, QPoint(0, 0)), dialog->saveButton()->size())));
    QVERIFY(m_window->rect().contains(dialog->geometry()));
}

void TestPreferences::aChordWithoutAModifierCannotBeSaved()
{
    // The dialog is built alone, with only the current chord given and the other arguments left
    // empty, since the check for a modifier needs neither the page nor the probe.
    HotkeyRecorderDialog dialog(HotkeyService::defaultHotKey(), {}, {}, {});
    dialog.show();
    QTest::keyClick(dialog.field(), Qt::Key_K);
    // The refused key is still shown in the field, so the user sees which input the error is
    // about.
    QCOMPARE(capsOf(dialog.field()), QStringList{u"K"_s});
    QVERIFY(dialog.errorLine()->isVisibleTo(&dialog));
    QCOMPARE(dialog.errorLine()->text(),
             u"Add a modifier key to make this a safe global shortcut."_s);
    QVERIFY(!dialog.saveButton()->isEnabled());
    // With a modifier it can; Ctrl+Escape is a chord, not an escape.
    QTest::keyClick(dialog.field(), Qt::Key_Escape, Qt::ControlModifier);
    QCOMPARE(capsOf(dialog.field()), (QStringList{u"Ctrl"_s, u"Esc"_s}));
    QVERIFY(dialog.saveButton()->isEnabled());
    QVERIFY(!dialog.errorLine()->isVisibleTo(&dialog));
}

void TestPreferences::heldModifiersShowAsPendingCaps()
{
    HotkeyRecorderField field(std::nullopt, false);
    field.show();
    field.setFocus();
    QTRY_VERIFY(field.hasFocus());
    QCOMPARE(field.placeholder()->text(), u"Press your key combination…"_s);
    // The last argument of each press names the modifiers that are already down, so Ctrl comes
    // with none and Shift comes with Ctrl. Together they leave the field with two held modifiers
    // and no key yet.
    QTest::keyPress(&field, Qt::Key_Control, Qt::NoModifier);
    QTest::keyPress(&field, Qt::Key_Shift, Qt::ControlModifier);
    QCOMPARE(capsOf(&field), (QStringList{u"Ctrl"_s, u"Shift"_s, u"…"_s}));
    // The last cap is the ellipsis that stands for the missing key. The property tells the view to
    // treat it as pending and not as part of a chord.
    QVERIFY(field.caps()->property("pendingLast").toBool());
    // Shift alone comes up (QTest::keyRelease would lift Ctrl as well).
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier);
    QApplication::sendEvent(&field, &shiftUp);
    QCOMPARE(capsOf(&field), (QStringList{u"Ctrl"_s, u"…"_s}));
    // The Super key is "meta"; Caps Lock is a lock, not part of a chord.
    QTest::keyPress(&field, Qt::Key_Super_L, Qt::ControlModifier);
    QTest::keyPress(&field, Qt::Key_CapsLock, Qt::ControlModifier | Qt::MetaModifier);
    QCOMPARE(capsOf(&field), (QStringList{u"Ctrl"_s, u"Super"_s, u"…"_s}));
    QTest::keyClick(&field, Qt::Key_Comma, Qt::ControlModifier | Qt::MetaModifier);
    QCOMPARE(capsOf(&field), (QStringList{u"Ctrl"_s, u"Super"_s, u","_s}));
    // The recorded chord keeps its own names for modifiers, not the captions on the caps: what is
    // shown as Super is stored as meta, and Ctrl as control.
    QCOMPARE(field.recorded()->modifiers, (QStringList{u"control"_s, u"meta"_s}));
    // Losing the focus forgets held keys; without a chord the field says how to start.
    field.clearFocus();
    // A new field that was never focused shows a different prompt from the focused one above,
    // since it first needs a click before it listens to keys.
    HotkeyRecorderField empty(std::nullopt, false);
    QCOMPARE(empty.placeholder()->text(), u"Click to record"_s);
}

void TestPreferences::escapeWhileRecordingKeepsTheChordAndTheDialog()
{
    open(PreferencesCategory::hotkeys);
    auto* hotkeys = qobject_cast<HotkeysSettingsView*>(page(PreferencesCategory::hotkeys));
    hotkeys->editGlobalHotkey();
    auto* dialog = openDialog<HotkeyRecorderDialog>(m_window.get());
    QTRY_VERIFY(dialog->field()->hasFocus());
    // The first Escape is taken by the field, which only gives up the focus. It must not reach the
    // dialog, or one key press would stop the recording and close the dialog as well.
    QTest::keyClick(dialog->field(), Qt::Key_Escape);
    // Recording stopped; the chord and the dialog are as they were.
    QVERIFY(!dialog->field()->hasFocus());
    QVERIFY(dialog->isVisible());
    QCOMPARE(capsOf(dialog->field()), (QStringList{u"Ctrl"_s, u"Shift"_s, u","_s}));
    // A second Escape closes the dialog without a result.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!m_state->hotkeyRecordingActiveProvider().value());
    // An empty stored hotkey means that the default is in use, so nothing was saved, not even the
    // default chord the field was showing.
    QVERIFY(!m_state->appSettingsProvider().value().hotkey);
    // The closed dialog may already be deleted or may still be there hidden. Both are fine; only a
    // visible one would be wrong.
    QVERIFY(m_window->findChild<HotkeyRecorderDialog*>() == nullptr ||
            !m_window->findChild<HotkeyRecorderDialog*>()->isVisible());
}

void TestPreferences::aChordAnotherProgramHoldsIsRefusedInItsWords()
{
    // The fake hotkey backend now answers that this chord is in use. It goes by the described form
    // of the chord, so the text has to be spelled as describeChord() gives it.
    m_desktop->hotkeys.taken = {u"Ctrl+Alt+J"_s};
    open(PreferencesCategory::hotkeys);
    auto* hotkeys = qobject_cast<HotkeysSettingsView*>(page(PreferencesCategory::hotkeys));
    hotkeys->editGlobalHotkey();
    auto* dialog = openDialog<HotkeyRecorderDialog>(m_window.get());
    QTest::keyClick(dialog->field(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // The refusal comes only after Save was pressed, since that is when the chord is tried, and
    // the answer may take a turn of the event loop.
    QTRY_COMPARE(dialog->errorLine()->text(), u"Ctrl+Alt+J is already taken by another program"_s);
    QVERIFY(dialog->isVisible());
    // Save stays disabled for the refused chord, so the same attempt cannot simply be repeated.
    // Recording another chord enables it again, as the steps below show.
    QVERIFY(!dialog->saveButton()->isEnabled());
    QVERIFY(!m_state->appSettingsProvider().value().hotkey);
    // Another chord clears the refusal and saves.
    QTest::keyClick(dialog->field(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!dialog->errorLine()->isVisibleTo(dialog));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(m_state->appSettingsProvider().value().hotkey);
    QCOMPARE(describeChord(*m_state->appSettingsProvider().value().hotkey), u"Ctrl+Alt+K"_s);
}

void TestPreferences::resetToDefaultRemovesTheStoredChord()
{
    // A chord has to be stored first, or there would be nothing for the reset to remove.
    m_state->appSettingsProvider().setHotkey(
        KeyChord::create(KeyboardKey::logical(Qt::Key_K), QStringList{u"meta"_s}));
    open(PreferencesCategory::hotkeys);
    auto* hotkeys = qobject_cast<HotkeysSettingsView*>(page(PreferencesCategory::hotkeys));
    QCOMPARE(hotkeys->globalCaps()->caps(), (QStringList{u"Super"_s, u"K"_s}));
    // A click anywhere on the row opens the dialog too.
    QWidget* row = m_window->findChild<QWidget*>(u"globalHotkeyRow"_s);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
    auto* dialog = openDialog<HotkeyRecorderDialog>(m_window.get());
    QTest::mouseClick(dialog->resetButton(), Qt::LeftButton);
    // Resetting empties the stored value instead of writing the default chord into it. The page
    // then falls back to the default by itself, which the caps on the next line show.
    QTRY_VERIFY(!m_state->appSettingsProvider().value().hotkey);
    QCOMPARE(hotkeys->globalCaps()->caps(), (QStringList{u"Ctrl"_s, u"Shift"_s, u","_s}));
}

void TestPreferences::addingATransformHotkey()
{
    open(PreferencesCategory::hotkeys);
    auto* hotkeys = qobject_cast<HotkeysSettingsView*>(page(PreferencesCategory::hotkeys));
    QVERIFY(m_window->findChild<QLabel*>(u"noTransformHotkeys"_s)->isVisibleTo(hotkeys));
    QTest::mouseClick(hotkeys->addButton(), Qt::LeftButton);
    auto* dialog = openDialog<TransformHotkeyEditorDialog>(m_window.get());
    QCOMPARE(dialog->windowTitle(), u"Add transform hotkey"_s);
    QCOMPARE(dialog->width(), 440);
    // Save needs both a transform and a chord. The steps below supply them one at a time, and the
    // button must stay disabled after the first.
    QVERIFY(!dialog->saveButton()->isEnabled());
    // Type the transform's name into the picker, then press the chord.
    dialog->picker()->setFocus();
    // The picker is an editable drop-down, so the text goes into its line edit and Enter turns it
    // into a choice. The check reads the entry's data, which is the transform's id, and not the
    // visible text.
    QTest::keyClicks(dialog->picker()->lineEdit(), u"UPPERCASE"_s);
    QTest::keyClick(dialog->picker()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(dialog->picker()->currentData().toString(), u"case.upper"_s);
    QVERIFY(!dialog->saveButton()->isEnabled()); // no chord yet
    QTest::keyClick(dialog->field(), Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(dialog->saveButton()->isEnabled());
    dialog->skipPreview()->setFocus();
    QTest::keyClick(dialog->skipPreview(), Qt::Key_Space);
    QVERIFY(dialog->skipPreview()->isChecked());
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);

    QTRY_COMPARE(m_state->transformHotkeysProvider().value().size(), 1);
    const TransformHotkey stored = m_state->transformHotkeysProvider().value().first();
    QCOMPARE(stored.transformId, u"case.upper"_s);
    QCOMPARE(describeChord(stored.hotKey), u"Ctrl+Alt+U"_s);
    QVERIFY(stored.skipPreview);
    QTRY_VERIFY(!m_state->hotkeyRecordingActiveProvider().value());
    QWidget* tile = m_window->findChild<QWidget*>(u"hotkeyTile"_s);
    QVERIFY(tile);
    QCOMPARE(tile->findChild<QLabel*>(u"tileTitle"_s)->text(), u"UPPERCASE"_s);
    QCOMPARE(tile->findChild<KeyCapsView*>()->caps(), (QStringList{u"Ctrl"_s, u"Alt"_s, u"U"_s}));

    // Editing: the transform is fixed and listed; the picker for a new one leaves it out.
    hotkeys->addOrEdit(stored);
    auto* edit = openDialog<TransformHotkeyEditorDialog>(m_window.get());
    QCOMPARE(edit->windowTitle(), u"Edit transform hotkey"_s);
    QVERIFY(!edit->picker()->isEnabled());
    QCOMPARE(edit->picker()->currentData().toString(), u"case.upper"_s);
    QVERIFY(edit->skipPreview()->isChecked());
    edit->reject();
    // Waiting for the flag makes sure that the edit dialog is finished before the next one of the
    // same type opens, so openDialog() cannot return the wrong one.
    QTRY_VERIFY(!m_state->hotkeyRecordingActiveProvider().value());
    hotkeys->addOrEdit(std::nullopt);
    auto* add = openDialog<TransformHotkeyEditorDialog>(m_window.get());
    // findData() gives -1 for an entry that is not there. The uppercase transform already has a
    // hotkey and is left out, while the lowercase one is still free and must be offered.
    QCOMPARE(add->picker()->findData(u"case.upper"_s), -1);
    QVERIFY(add->picker()->findData(u"case.lower"_s) >= 0);
    add->reject();
}

void TestPreferences::transformHotkeyConflicts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("error");
    // The test hands the default hotkey to the dialog as the global one, so this row uses
    // Ctrl+Shift+Comma.
    QTest::newRow("the global hotkey")
        << int(Qt::Key_Comma) << int(Qt::ControlModifier | Qt::ShiftModifier)
        << u"This combination is already used as the global hotkey."_s;
    QTest::newRow("another transform's hotkey names it")
        << int(Qt::Key_L) << int(Qt::ControlModifier | Qt::AltModifier)
        << u"This combination is already assigned to \"lowercase\"."_s;
    QTest::newRow("a removed transform's hotkey")
        << int(Qt::Key_G) << int(Qt::ControlModifier | Qt::AltModifier)
        << u"This combination is already assigned to another transform."_s;
    // This is the only row that gets as far as the probe. The dialog finds the other three
    // conflicts by itself from the chords it was given.
    QTest::newRow("held by another program")
        << int(Qt::Key_T) << int(Qt::ControlModifier | Qt::AltModifier)
        << u"Ctrl+Alt+T is already taken by another program"_s;
}

void TestPreferences::transformHotkeyConflicts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, error);
    const auto chord = [](Qt::Key k) {
        return KeyChord::create(KeyboardKey::logical(k), QStringList{u"control"_s, u"alt"_s});
    };
    // The two chords lead to different messages. The lowercase transform is in the list and can be
    // named, while the removed preset's id is not, so its message has to speak of another
    // transform.
    const QList<TransformHotkey> existing{{u"case.lower"_s, chord(Qt::Key_L), false},
                                          {u"custom.preset.gone"_s, chord(Qt::Key_G), false}};
    m_desktop->hotkeys.taken = {u"Ctrl+Alt+T"_s};
    TransformHotkeyEditorDialog dialog(std::nullopt, HotkeyService::defaultHotKey(), existing,
                                       m_state->allTransformsProvider().value(),
                                       [this](const KeyChord& c) { return m_hotkeys->probe(c); });
    dialog.show();
    // A valid transform is chosen first, so that a disabled Save button at the end can only be due
    // to the chord.
    dialog.picker()->setCurrentIndex(dialog.picker()->findData(u"case.upper"_s));
    QTest::keyClick(dialog.field(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Only a chord that passes the dialog's own checks enables Save, so just this row presses it
    // to have the chord tried. The other errors must show as soon as the key is pressed.
    if (key == Qt::Key_T) {
        QVERIFY(dialog.saveButton()->isEnabled());
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    }
    QTRY_COMPARE(dialog.errorLine()->text(), error);
    QVERIFY(dialog.errorLine()->isVisibleTo(&dialog));
    QVERIFY(!dialog.saveButton()->isEnabled());
    QVERIFY(!dialog.result());
}

void TestPreferences::tilesOfRemovedTransformsCanBeDeleted()
{
    // The hotkey is stored for a preset id that does not exist, which is what remains when a
    // transform is deleted and its hotkey is not. The page must still list it, or the user could
    // never get rid of it.
    awaitFuture(m_state->transformHotkeysProvider().setFor(
        {u"custom.preset.gone"_s,
         KeyChord::create(KeyboardKey::logical(Qt::Key_G), QStringList{u"control"_s}), false}));
    open(PreferencesCategory::hotkeys);
    QWidget* tile = m_window->findChild<QWidget*>(u"hotkeyTile"_s);
    QCOMPARE(tile->findChild<QLabel*>(u"tileTitle"_s)->text(), u"Unknown transform (removed)"_s);
    QVERIFY(!tile->findChild<QToolButton*>(u"editHotkey"_s)); // nothing to edit
    QTest::mouseClick(tile->findChild<QToolButton*>(u"deleteHotkey"_s), Qt::LeftButton);
    QTRY_VERIFY(m_state->transformHotkeysProvider().value().isEmpty());
}

// ---------------------------------------------------------------------------- Transforms

void TestPreferences::addingACustomTransformFromTheKeyboard()
{
    open(PreferencesCategory::transforms);
    auto* transforms = qobject_cast<TransformsSettingsView*>(page(PreferencesCategory::transforms));
    QVERIFY(transforms->noPresetsText()->isVisibleTo(transforms));
    QTest::mouseClick(transforms->addPresetButton(), Qt::LeftButton);
    auto* editor = openDialog<CustomPresetEditorDialog>(m_window.get());
    QCOMPARE(editor->windowTitle(), u"New custom transform"_s);
    QCOMPARE(editor->saveButton()->text(), u"Add"_s);
    QTRY_VERIFY(editor->nameField()->hasFocus());
    // "Custom:" is not typed twice into the list's name.
    QTest::keyClicks(editor->nameField(), u"Custom: Tone check"_s);
    // Enter in the name field moves on to the instruction and does not press the Add button, which
    // is still disabled at this point.
    QTest::keyClick(editor->nameField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), editor->instructionField());
    QVERIFY(!editor->saveButton()->isEnabled());
    // The spaces at both ends are typed on purpose; the preset must be stored without them.
    QTest::keyClicks(editor->instructionField(), u"  Point out anything rude.  "_s);
    QVERIFY(editor->saveButton()->isEnabled());
    QTest::mouseClick(editor->tierSelector()->segment(2), Qt::LeftButton);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);

    QTRY_COMPARE(m_state->customPresetsProvider().value().size(), 1);
    const CustomPreset preset = m_state->customPresetsProvider().value().first();
    QCOMPARE(preset.name, u"Tone check"_s);
    QCOMPARE(preset.instruction, u"Point out anything rude."_s);
    QCOMPARE(preset.tier, ModelTier::advanced);
    QVERIFY(!preset.referenceFile);
    QTRY_COMPARE(transforms->tiles().size(), 1);
    QCOMPARE(transforms->tiles().first()->title()->text(), u"Tone check"_s);
    QVERIFY(!transforms->noPresetsText()->isVisibleTo(transforms));
    // The transform list offers it at once.
    bool listed = false;
    for (const TransformDefinition& t : m_state->allTransformsProvider().value())
        listed = listed || t.name == u"Custom: Tone check";
    QVERIFY(listed);
}

void TestPreferences::namesAndInstructionsThatCannotBeSaved()
{
    CustomPresetEditorDialog editor(std::nullopt, {});
    editor.show();
    // Spaces only: disabled.
    QTest::keyClicks(editor.nameField(), u"Name"_s);
    QTest::keyClicks(editor.instructionField(), u"   "_s);
    QVERIFY(!editor.saveButton()->isEnabled());
    // Only the prefix: enabled, but pressing it does nothing.
    editor.nameField()->setText(u"custom:"_s);
    QTest::keyClicks(editor.instructionField(), u"do it"_s);
    // The button looks only at whether the raw text is blank, and "custom:" is not. What is left
    // after the prefix is cut off is empty, and that is found only when Save is pressed, so the
    // dialog stays open without a result.
    QVERIFY(editor.saveButton()->isEnabled());
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    QVERIFY(editor.isVisible());
    QVERIFY(!editor.result());
}

void TestPreferences::linkingAFileStoresItsPath()
{
    // The file has 1024 times 1024 bytes, which is exactly the limit. The table of refused files
    // has one with a single byte more, so the two tests together fix the boundary.
    const QString glossary = writeFile(u"glossary.md"_s, QByteArray(1048576, 'g'));
    CustomPresetEditorDialog editor(std::nullopt, [&](QWidget*) {
        return QtFuture::makeReadyFuture(std::optional<QString>(glossary));
    });
    editor.show();
    editor.nameField()->setText(u"Glossary"_s);
    QVERIFY(!editor.followFileButton()->isVisibleTo(&editor));
    QTest::mouseClick(editor.linkButton(), Qt::LeftButton);
    QTRY_VERIFY(editor.linkedFileRow());
    // The row appears at once with a placeholder text while the file is being looked at. Waiting
    // for the text to change keeps the checks below from reading the row too early.
    QTRY_VERIFY(editor.linkedFileRow()->detail()->text() != u"Checking…");
    // Exactly the limit is fine: the folder and the size, no problem.
    QCOMPARE(editor.linkedFileRow()->nameLabel()->text(), u"glossary.md"_s);
    QCOMPARE(editor.linkedFileRow()->nameLabel()->toolTip(), glossary);
    QCOMPARE(editor.linkedFileRow()->detail()->text(), m_desktop->dir.path() + u" · 1 MB"_s);
    QVERIFY(!editor.linkedFileRow()->reportsProblem());
    // The link button gives way to the row, which has its own buttons to change or remove the
    // link.
    QVERIFY(!editor.linkButton()->isVisibleTo(&editor));
    QCOMPARE(editor.linkedFileRow()->removeButton()->toolTip(), u"Remove link"_s);
    // A blank instruction offers the follow-the-file wording.
    QVERIFY(editor.followFileButton()->isVisibleTo(&editor));
    QTest::mouseClick(editor.followFileButton(), Qt::LeftButton);
    QCOMPARE(editor.instructionField()->toPlainText(),
             u"Follow the instructions in the reference file."_s);
    QVERIFY(!editor.followFileButton()->isVisibleTo(&editor));
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    QVERIFY(editor.result());
    // The result carries the path and not the content, so later edits to the file are not lost on
    // the preset.
    QCOMPARE(editor.result()->referenceFilePath, std::optional<QString>(glossary));
}

void TestPreferences::badReferenceFilesAreRefusedWhenLinking_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("a folder") << u"folder"_s << u"couldn't be read"_s;
    QTest::newRow("a FIFO") << u"fifo"_s << u"couldn't be read"_s;
    QTest::newRow("a binary file") << u"binary"_s << u"doesn't look like a text file"_s;
    QTest::newRow("over 1 MiB") << u"large"_s << u"is larger than 1 MB"_s;
    QTest::newRow("gone before the read") << u"gone"_s << u"wasn't found"_s;
}

void TestPreferences::badReferenceFilesAreRefusedWhenLinking()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QString bad = m_desktop->dir.filePath(u"bad-"_s + kind);
    // Each kind makes its own sort of bad path, and "gone" matches no branch, so that path is
    // never created. The FIFO has no writer, and an ordinary blocking open would wait on it for
    // good, so it has to be refused before it is read. The binary content is given with its
    // length, because the zero bytes at its end would otherwise be lost.
    if (kind == u"folder")
        QDir().mkpath(bad);
    else if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    else if (kind == u"binary")
        bad = writeFile(u"bad.png"_s, QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
    else if (kind == u"large")
        bad = writeFile(u"bad.md"_s, QByteArray(1048577, 'a'));
    const QString good = writeFile(u"good.md"_s, "rules");
    // Linked to a good file already: the refused one does not replace it.
    CustomPreset existing{u"custom.preset.1"_s, u"Rules"_s, u"Follow them"_s, ModelTier::standard,
                          good};
    CustomPresetEditorDialog editor(
        existing, [&](QWidget*) { return QtFuture::makeReadyFuture(std::optional<QString>(bad)); });
    editor.show();
    QCOMPARE(editor.windowTitle(), u"Edit custom transform"_s);
    // The editor checks the file that is already linked as well. The change is made only after
    // that has finished, so the two checks do not overlap.
    QTRY_VERIFY(editor.linkedFileRow() && editor.linkedFileRow()->detail()->text() != u"Checking…");
    QTest::mouseClick(editor.linkedFileRow()->changeButton(), Qt::LeftButton);
    QTRY_VERIFY(editor.linkError()->isVisibleTo(&editor));
    QVERIFY2(editor.linkError()->text().contains(message), qPrintable(editor.linkError()->text()));
    // Both the path and the row must still be those of the good file, so a refused choice leaves
    // the editor as it was apart from the error line.
    QCOMPARE(editor.referencePath(), std::optional<QString>(good));
    QCOMPARE(editor.linkedFileRow()->nameLabel()->text(), u"good.md"_s);
}

void TestPreferences::aFileRemovedAfterLinkingShowsAsAProblem()
{
    const QString style = writeFile(u"style.md"_s, "be brief");
    m_state->customPresetsProvider().add(u"Brief"_s, u"Apply it"_s, style, ModelTier::light);
    // The file is there when the preset is added and gone before the page opens. The preset is
    // kept with its path, and the problem is found only when the tile's chip looks for the file.
    QVERIFY(QFile::remove(style));
    open(PreferencesCategory::transforms);
    auto* transforms = qobject_cast<TransformsSettingsView*>(page(PreferencesCategory::transforms));
    QTRY_COMPARE(transforms->tiles().size(), 1);
    ReferenceFileChip* chip = transforms->tiles().first()->chip();
    QVERIFY(chip);
    QTRY_COMPARE(chip->text(), u"style.md · not found"_s);
    QVERIFY(chip->reportsProblem());
    QCOMPARE(chip->toolTip(), style);
    // The editor's row says so too, and saving is still possible.
    QTest::mouseClick(transforms->tiles().first()->editButton(), Qt::LeftButton);
    auto* editor = openDialog<CustomPresetEditorDialog>(m_window.get());
    QTRY_COMPARE(editor->linkedFileRow()->detail()->text(),
                 u"File not found — it may have been moved or deleted. Relink or remove it."_s);
    QVERIFY(editor->linkedFileRow()->reportsProblem());
    // A missing file is reported but does not block saving, so the name or the instruction can
    // still be changed while the file is away.
    QVERIFY(editor->saveButton()->isEnabled());
    editor->reject();

    // A folder where the file was is a problem as well, not a usable file.
    QDir().mkpath(style);
    ReferenceFileChip folder(style);
    QTRY_COMPARE(folder.text(), u"style.md · can't be read"_s);
    QVERIFY(folder.reportsProblem());
}

void TestPreferences::importingAppendsTheFileText()
{
    const QString notes = writeFile(u"notes.txt"_s, "\n\n  Use British spelling.  \n");
    CustomPresetEditorDialog editor(std::nullopt, [&](QWidget*) {
        return QtFuture::makeReadyFuture(std::optional<QString>(notes));
    });
    editor.show();
    editor.instructionField()->setPlainText(u"Be kind.\n\n\n"_s);
    QTest::mouseClick(editor.importButton(), Qt::LeftButton);
    // The blank lines at the end of the old text and the blank space round the imported text are
    // dropped, and the two are joined with exactly one empty line. The three line breaks after "Be
    // kind." therefore become two.
    QTRY_COMPARE(editor.instructionField()->toPlainText(), u"Be kind.\n\nUse British spelling."_s);
    QVERIFY(!editor.referencePath()); // imported, not linked
    // A file that cannot be imported says why under the instruction.
    const QString binary = writeFile(u"notes.bin"_s, QByteArray("a\0b", 3));
    CustomPresetEditorDialog second(std::nullopt, [&](QWidget*) {
        return QtFuture::makeReadyFuture(std::optional<QString>(binary));
    });
    second.show();
    QTest::mouseClick(second.importButton(), Qt::LeftButton);
    QTRY_VERIFY(second.importError()->isVisibleTo(&second));
    QVERIFY(second.importError()->text().contains(u"doesn't look like a text file"_s));
    // The next key typed into the instruction clears the import error, so it does not stay beside
    // text it has nothing to do with.
    QTest::keyClicks(second.instructionField(), u"x"_s);
    QVERIFY(!second.importError()->isVisibleTo(&second));
}

void TestPreferences::theFollowFileWording()
{
    const QString file = writeFile(u"all.md"_s, "everything");
    CustomPreset linked{u"custom.preset.1"_s, u"All"_s, u"x"_s, ModelTier::standard, file};
    CustomPresetEditorDialog editor(linked, {});
    editor.show();
    QVERIFY(!editor.followFileButton()->isVisibleTo(&editor)); // the instruction is not blank
    // Spaces and line breaks alone count as blank, so the offer appears although the field is not
    // strictly empty. It follows the text at once, without saving.
    editor.instructionField()->setPlainText(u"  \n "_s);
    QVERIFY(editor.followFileButton()->isVisibleTo(&editor));
    QCOMPARE(editor.followFileButton()->text(),
             u"Use \"Follow the instructions in the reference file.\""_s);
}

void TestPreferences::editingKeepsOrClearsTheLink()
{
    const QString file = writeFile(u"voice.md"_s, "warm");
    m_state->customPresetsProvider().add(u"Voice"_s, u"Sound like me"_s, file, ModelTier::standard);
    // The id is remembered because hotkeys and the transform list refer to a preset by it. Editing
    // must change the preset in place, not replace it with a new one.
    const QString id = m_state->customPresetsProvider().value().first().id;
    open(PreferencesCategory::transforms);
    auto* transforms = qobject_cast<TransformsSettingsView*>(page(PreferencesCategory::transforms));
    QTRY_COMPARE(transforms->tiles().size(), 1);

    // Keeping the link keeps the path.
    transforms->editPreset(transforms->tiles().first()->preset());
    auto* keep = openDialog<CustomPresetEditorDialog>(m_window.get());
    QCOMPARE(keep->saveButton()->text(), u"Save"_s);
    keep->nameField()->setText(u"My voice"_s);
    QTest::mouseClick(keep->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(m_state->customPresetsProvider().value().first().name, u"My voice"_s);
    QCOMPARE(m_state->customPresetsProvider().value().first().referenceFile,
             std::optional<QString>(file));
    QCOMPARE(m_state->customPresetsProvider().value().first().id, id);
    QTRY_COMPARE(transforms->tiles().first()->title()->text(), u"My voice"_s);

    // Removing it stores the preset without a file.
    QTRY_VERIFY(!m_window->findChild<CustomPresetEditorDialog*>());
    transforms->editPreset(transforms->tiles().first()->preset());
    auto* unlink = openDialog<CustomPresetEditorDialog>(m_window.get());
    QTRY_VERIFY(unlink->linkedFileRow());
    QTest::mouseClick(unlink->linkedFileRow()->removeButton(), Qt::LeftButton);
    // Removing the link changes only the editor for now; the stored preset loses its file when
    // Save is pressed.
    QVERIFY(!unlink->linkedFileRow());
    QVERIFY(unlink->linkButton()->isVisibleTo(unlink));
    QTest::mouseClick(unlink->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_state->customPresetsProvider().value().first().referenceFile);
    QCOMPARE(m_state->customPresetsProvider().value().first().id, id);
    QTRY_VERIFY(!transforms->tiles().first()->chip());
}

void TestPreferences::deletingAsksFirst()
{
    m_state->customPresetsProvider().add(u"Doomed"_s, u"x"_s, std::nullopt, ModelTier::light);
    open(PreferencesCategory::transforms);
    auto* transforms = qobject_cast<TransformsSettingsView*>(page(PreferencesCategory::transforms));
    QTRY_COMPARE(transforms->tiles().size(), 1);
    QCOMPARE(transforms->tiles().first()->deleteButton()->toolTip(), u"Delete"_s);
    QCOMPARE(transforms->tiles().first()->editButton()->toolTip(), u"Edit"_s);
    QTest::mouseClick(transforms->tiles().first()->deleteButton(), Qt::LeftButton);
    auto* confirm = openDialog<ConfirmDialog>(m_window.get());
    QCOMPARE(confirm->windowTitle(), u"Delete custom transform?"_s);
    QCOMPARE(confirm->findChild<QLabel*>(u"confirmText"_s)->text(),
             u"\"Doomed\" will be removed from your transform list."_s);
    // Dismissing is a no.
    QTest::keyClick(confirm, Qt::Key_Escape);
    // The dismissed dialog must be gone before the delete button is pressed again, so that the
    // second search finds the new question.
    QTRY_VERIFY(!m_window->findChild<ConfirmDialog*>());
    QCOMPARE(m_state->customPresetsProvider().value().size(), 1);
    QTest::mouseClick(transforms->tiles().first()->deleteButton(), Qt::LeftButton);
    confirm = openDialog<ConfirmDialog>(m_window.get());
    QTest::mouseClick(confirm->findChild<QPushButton*>(u"confirm"_s), Qt::LeftButton);
    // The preset leaves the settings first and the tile follows, so both are waited for. With the
    // last tile gone, the text for an empty list has to come back.
    QTRY_VERIFY(m_state->customPresetsProvider().value().isEmpty());
    QTRY_VERIFY(transforms->tiles().isEmpty());
    QVERIFY(transforms->noPresetsText()->isVisibleTo(transforms));
}

void TestPreferences::languagesAreAddedAndRemoved()
{
    AppSettingsNotifier& settings = m_state->appSettingsProvider();
    settings.setTranslationLanguages({u"fr"_s, u"es"_s});
    open(PreferencesCategory::transforms);
    auto* transforms = qobject_cast<TransformsSettingsView*>(page(PreferencesCategory::transforms));
    QCOMPARE(transforms->languageChips(),
             (QStringList{u"French (Français)"_s, u"Spanish (Español)"_s}));

    QTest::mouseClick(transforms->addLanguageButton(), Qt::LeftButton);
    auto* picker = openDialog<LanguagePickerDialog>(m_window.get());
    QCOMPARE(picker->windowTitle(), u"Add language"_s);
    // Chosen languages are not offered; "deu" finds German by its native name.
    QVERIFY(picker->list()->findItems(u"French"_s, Qt::MatchStartsWith).isEmpty());
    QTest::keyClicks(picker->searchField(), u"zh"_s);
    QCOMPARE(picker->list()->count(), 2);
    picker->searchField()->clear();
    QTest::keyClicks(picker->searchField(), u"qqq"_s);
    QVERIFY(picker->emptyText()->isVisibleTo(picker));
    QCOMPARE(picker->emptyText()->text(), u"No matching languages"_s);
    picker->searchField()->clear();
    // The search ignores case and looks at the native name too, so "deu" finds Deutsch although
    // the English name has no such letters. The field is cleared before each search, since typed
    // text is added to what is there.
    QTest::keyClicks(picker->searchField(), u"deu"_s);
    QCOMPARE(picker->list()->count(), 1);
    QCOMPARE(picker->list()->item(0)->text(), u"German\nDeutsch"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    // The new language goes to the end of the list, so the order the user chose stays as it was.
    QTRY_COMPARE(settings.value().translationLanguages, (QStringList{u"fr"_s, u"es"_s, u"de"_s}));
    QTRY_COMPARE(transforms->languageChips().last(), u"German (Deutsch)"_s);

    // A chip's delete removes its code.
    QTest::mouseClick(transforms->languageChip(0)->findChild<QToolButton*>(), Qt::LeftButton);
    QCOMPARE(settings.value().translationLanguages, (QStringList{u"es"_s, u"de"_s}));
    QTRY_COMPARE(transforms->languageChips(),
                 (QStringList{u"Spanish (Español)"_s, u"German (Deutsch)"_s}));
}

void TestPreferences::unknownLanguageCodesAreKeptButNotShown()
{
    // A settings file as another version left it, read afresh.
    DesktopState fresh(this);
    // The value is put into the store before the settings holder is asked for, so the holder takes
    // it in when it first reads the file.
    fresh.store.set(prefs::translationLanguages, QStringList{u"de"_s, u"xx"_s, u"fr"_s});
    AppSettingsNotifier& settings = fresh.state.appSettingsProvider();
    TransformsSettingsView view(fresh.state.customPresetsProvider(), settings, {});
    QCOMPARE(view.languageChips(), (QStringList{u"German (Deutsch)"_s, u"French (Français)"_s}));
    // Chips and stored codes are counted differently here: French is the second chip but the third
    // code, with the unknown one between them. Deleting has to go by the chip's code; going by
    // position would hit the wrong entry as soon as a hidden one comes first.
    QTest::mouseClick(view.languageChip(0)->findChild<QToolButton*>(), Qt::LeftButton);
    QCOMPARE(settings.value().translationLanguages, (QStringList{u"xx"_s, u"fr"_s}));
    QCOMPARE(view.languageChips(), QStringList{u"French (Français)"_s});
}

void TestPreferences::theFileDialogOffersMarkdownAndTextFiles()
{
    const QString file = writeFile(u"pick-me.md"_s, "x");
    QFuture<std::optional<QString>> picked = pickReferenceFile(m_window.get());
    auto* dialog = openDialog<QFileDialog>(m_window.get());
    QVERIFY(dialog->nameFilters().first().startsWith(u"Markdown and text files"_s));
    QVERIFY(dialog->nameFilters().first().contains(u"*.md"_s));
    QVERIFY(dialog->nameFilters().first().contains(u"*.txt"_s));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    // As the user does: the name typed into the dialog's file field, then Enter.
    auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
    QVERIFY(name);
    name->setText(file);
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY(picked.isFinished());
    QCOMPARE(picked.result(), std::optional<QString>(file));

    // Cancelled: nothing.
    QFuture<std::optional<QString>> cancelled = pickReferenceFile(m_window.get());
    // The first dialog was accepted and is hidden by now, so openDialog() passes over it and
    // returns the second.
    QTest::keyClick(openDialog<QFileDialog>(m_window.get()), Qt::Key_Escape);
    QTRY_VERIFY(cancelled.isFinished());
    QCOMPARE(cancelled.result(), std::nullopt);
}

// ------------------------------------------------- what outlives a visit, and the wheel

void TestPreferences::aLinkedFileRemovedWhileSettingsWasClosedShowsAsNotFound()
{
    const QString style = writeFile(u"style.md"_s, "be brief");
    m_state->customPresetsProvider().add(u"Brief"_s, u"Apply it"_s, style, ModelTier::light);
    PreferencesDialog* dialog = open(PreferencesCategory::transforms);
    auto* transforms = qobject_cast<TransformsSettingsView*>(page(PreferencesCategory::transforms));
    QTRY_COMPARE(transforms->tiles().size(), 1);
    ReferenceFileChip* chip = transforms->tiles().first()->chip();
    // The text behind the dot is not checked, as it depends on the state of the file. The name and
    // the missing problem mark are enough to know that the file was found.
    QTRY_VERIFY(chip->text().startsWith(u"style.md · "_s));
    QVERIFY(!chip->reportsProblem());

    // Gone while Settings was closed: the page kept from the last visit says so.
    dialog->reject();
    QVERIFY(QFile::remove(style));
    open(PreferencesCategory::transforms);
    // The chip is the very same object as before, so the page was kept and not rebuilt. The file
    // must therefore be checked again each time the page is shown, not only when the chip is made.
    QCOMPARE(transforms->tiles().first()->chip(), chip);
    QTRY_COMPARE(chip->text(), u"style.md · not found"_s);
    QVERIFY(chip->reportsProblem());

    // Back while another page was showing: turning to the page again finds it.
    dialog->select(PreferencesCategory::general);
    // The same name gives the same path, so the stored link is valid again without any change to
    // the preset.
    writeFile(u"style.md"_s, "be brief");
    dialog->select(PreferencesCategory::transforms);
    QTRY_VERIFY(!chip->reportsProblem());
    QVERIFY(chip->text().startsWith(u"style.md · "_s));
}

void TestPreferences::closingSettingsForgetsUnsavedTextAndTheLastTest()
{
    // A port that refuses connections lets the connection test end quickly with a result, without
    // a server and without leaving the machine.
    const RefusedPort refusing;
    QVERIFY(refusing.port() != 0);
    const QString address = u"http://127.0.0.1:%1/v1"_s.arg(refusing.port());
    awaitFuture(m_state->modelConfigProvider().setConfig(
        ModelConfig::forProvider(AiProvider::other).withBaseUrl(address)));
    awaitFuture(m_state->apiKeyStoreProvider().setKey(AiProvider::other, u"sk-stored"_s));
    PreferencesDialog* dialog = open(PreferencesCategory::ai);
    ProviderSettingsPanel* panel =
        qobject_cast<AiSettingsView*>(page(PreferencesCategory::ai))->panel();
    QTRY_VERIFY(!panel->apiKeyInput()->isLoading());
    QCOMPARE(panel->apiKeyInput()->field()->text(), u"sk-stored"_s);

    // A key typed and shown, an address typed, a test run; none of it saved.
    panel->apiKeyInput()->field()->selectAll();
    QTest::keyClicks(panel->apiKeyInput()->field(), u"sk-typed"_s);
    QTest::mouseClick(panel->apiKeyInput()->eyeButton(), Qt::LeftButton);
    QVERIFY(!panel->apiKeyInput()->isObscured());
    QTest::keyClicks(panel->baseUrlInput()->field(), u"/unsaved"_s);
    QTest::mouseClick(panel->testButton()->button(), Qt::LeftButton);
    // Only the presence of a result counts here, not what it says. It has to be there before
    // closing, or its absence afterwards would prove nothing.
    QTRY_VERIFY(panel->testButton()->result().has_value());
    QVERIFY(panel->testButton()->resultLine()->isVisible());

    dialog->reject();
    open(PreferencesCategory::ai);
    // The key field is asked for from the panel again on each try and may be missing for a moment,
    // so no pointer to it from the first visit is kept.
    QTRY_VERIFY(panel->apiKeyInput() && !panel->apiKeyInput()->isLoading());
    // What is stored, obscured, and no result of a test from the last visit.
    QCOMPARE(panel->apiKeyInput()->field()->text(), u"sk-stored"_s);
    QVERIFY(panel->apiKeyInput()->isObscured());
    QVERIFY(!panel->apiKeyInput()->isChanged());
    QCOMPARE(panel->baseUrlInput()->field()->text(), address);
    QVERIFY(!panel->baseUrlInput()->isChanged());
    QVERIFY(!panel->testButton()->result().has_value());
    QVERIFY(!panel->testButton()->resultLine()->isVisible());
    // Nothing of it reached the keyring or the configuration.
    QCOMPARE(awaitFuture(m_state->apiKeyStoreProvider().getKey(AiProvider::other)),
             std::optional(u"sk-stored"_s));
    QCOMPARE(m_state->modelConfigProvider().value().baseUrlOverride(), std::optional(address));
}

void TestPreferences::theWheelOverAnUnfocusedDropDownScrollsThePage_data()
{
    QTest::addColumn<int>("categoryValue");
    QTest::newRow("the General page") << int(PreferencesCategory::general);
    QTest::newRow("the AI Models page") << int(PreferencesCategory::ai);
}

void TestPreferences::theWheelOverAnUnfocusedDropDownScrollsThePage()
{
    QFETCH(int, categoryValue);
    const auto category = PreferencesCategory(categoryValue);
    // A window small enough that every page scrolls.
    m_window->resize(640, 420);
    PreferencesDialog* dialog = open(category);
    // Active, so that the focus (which the wheel must not take) is somewhere.
    QTRY_VERIFY(QApplication::focusWidget());
    QWidget* content = page(category);
    auto* area =
        dialog->findChild<QScrollArea*>(u"page_"_s + preferences_category::valueName(category));
    QVERIFY(area);
    QScrollBar* scroll = area->verticalScrollBar();
    QTRY_VERIFY(scroll->maximum() > 0);

    QList<QWidget*> controls;
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        // Spin boxes are included because they change with the wheel just as drop-downs do.
        // Controls hidden on the page are left out, as the pointer could never be over them.
        if ((qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)) &&
            widget->isVisibleTo(content))
            controls.append(widget);
    }
    QVERIFY(!controls.isEmpty());
    for (QWidget* control : std::as_const(controls)) {
        const QByteArray what = control->metaObject()->className() + QByteArray(" ") +
                                control->accessibleName().toUtf8();
        // The focus goes to the sidebar before each control, because the control before it in the
        // list ended up focused.
        dialog->sidebar()->item(int(category))->setFocus();
        scroll->setValue(0);
        area->ensureWidgetVisible(control);
        // At the very bottom the page could not scroll down any further and the check below would
        // fail for no good reason. Stepping back by one leaves room: with a maximum of 300 the
        // page starts at 299 and can still move to 300.
        if (scroll->value() == scroll->maximum())
            scroll->setValue(scroll->maximum() - 1);
        const int scrolledTo = scroll->value();
        auto* combo = qobject_cast<QComboBox*>(control);
        auto* spin = qobject_cast<QAbstractSpinBox*>(control);
        // A drop-down is compared by its index and a spin box by its text; the value that does not
        // apply is a filler and is never checked.
        const int index = combo ? combo->currentIndex() : -1;
        const QString text = spin ? spin->text() : QString();
        const AppSettings settings = m_state->appSettingsProvider().value();
        const ModelConfig config = m_state->modelConfigProvider().value();

        wheelOver(control, -120);
        QVERIFY2(!control->hasFocus(), what.constData());
        if (combo)
            QVERIFY2(combo->currentIndex() == index, what.constData());
        if (spin)
            QVERIFY2(spin->text() == text, what.constData());
        QVERIFY2(scroll->value() > scrolledTo, what.constData());
        // The short wait lets a delayed change reach the settings, so that one which does not
        // happen straight away with the wheel is caught too.
        QTest::qWait(50);
        QVERIFY(m_state->appSettingsProvider().value() == settings);
        QVERIFY(m_state->modelConfigProvider().value() == config);

        // Focused, it takes the wheel as usual.
        m_window->activateWindow();
        QTRY_VERIFY(m_window->isActiveWindow());
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY2(control->hasFocus(), what.constData());
        const int before = scroll->value();
        // The direction is chosen so that a drop-down has somewhere to go. On its first entry it
        // can only go down, from 0 to 1; from any other entry it goes up, for example from 3 to 2.
        // A spin box is turned up, and for it only the resting page is checked.
        wheelOver(control, combo && combo->currentIndex() == 0 ? -120 : 120);
        if (combo)
            QVERIFY2(combo->currentIndex() != index, what.constData());
        // A focused control uses up the wheel, so the page behind it must not move at the same
        // time.
        QCOMPARE(scroll->value(), before);
    }
}

void TestPreferences::oneClickAddsALanguageOnceWhereAClickActivates()
{
    AppSettingsNotifier& settings = m_state->appSettingsProvider();
    awaitFuture(settings.setTranslationLanguages({u"fr"_s}));
    open(PreferencesCategory::transforms);
    auto* transforms = qobject_cast<TransformsSettingsView*>(page(PreferencesCategory::transforms));
    QTest::mouseClick(transforms->addLanguageButton(), Qt::LeftButton);
    auto* picker = openDialog<LanguagePickerDialog>(m_window.get());
    QVERIFY(picker);
    SingleClickStyle style;
    picker->list()->setStyle(&style);
    // Confirms that the list really sees the changed hint. If it did not, the click below would be
    // an ordinary one and the test would pass without testing anything.
    QVERIFY(picker->list()->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick,
                                               nullptr, picker->list()));
    // The code is read before the click, because the item may not be used once the picker has
    // closed.
    QListWidgetItem* first = picker->list()->item(0);
    const QString code = first->data(Qt::UserRole).toString();
    // Item views take the mouse on their viewport, and visualItemRect() gives its rectangle in the
    // viewport's coordinates. With this style one click is reported both as a click and as an
    // activation, and the picker must act on only one of them.
    QTest::mouseClick(picker->list()->viewport(), Qt::LeftButton, {},
                      picker->list()->visualItemRect(first).center());
    QTRY_COMPARE(settings.value().translationLanguages, (QStringList{u"fr"_s, code}));
    // A second addition could come a little after the first, so the list is compared again after a
    // pause. A doubled one would show as French followed by the same code twice.
    QTest::qWait(100);
    QCOMPARE(settings.value().translationLanguages, (QStringList{u"fr"_s, code}));
    QTRY_COMPARE(transforms->languageChips().size(), 2);
    int translations = 0;
    // The ids of the translation transforms end in a dot and the language code, so exactly one
    // must match the language just added.
    for (const TransformDefinition& transform : m_state->allTransformsProvider().value())
        translations += transform.id.endsWith(u'.' + code) ? 1 : 0;
    QCOMPARE(translations, 1);
}

void TestPreferences::aRepeatedIdIsNeverStored()
{
    // A language list with a repeat, handed in directly: stored once.
    AppSettingsNotifier& settings = m_state->appSettingsProvider();
    // The third entry repeats the first and is dropped, leaving French and Spanish in their order.
    // The list is checked both in the holder and in the store, so the repeat is removed before
    // writing and not only when reading.
    awaitFuture(settings.setTranslationLanguages({u"fr"_s, u"es"_s, u"fr"_s}));
    QCOMPARE(settings.value().translationLanguages, (QStringList{u"fr"_s, u"es"_s}));
    QCOMPARE(m_desktop->store.value(prefs::translationLanguages), (QStringList{u"fr"_s, u"es"_s}));

    // Files written elsewhere with repeats: each id read once, the first kept.
    DesktopState fresh(this);
    fresh.store.set(prefs::translationLanguages, QStringList{u"de"_s, u"de"_s, u"ja"_s});
    const CustomPreset first{u"custom.preset.1"_s, u"One"_s, u"first"_s, ModelTier::light, {}};
    const CustomPreset again{u"custom.preset.1"_s, u"Two"_s, u"second"_s, ModelTier::light, {}};
    // The stored value is a JSON array built by hand from two presets with the same id but
    // different names and instructions. That way the checks can tell which of the two was kept.
    fresh.store.set(prefs::customPresets, std::optional<QString>(u"["_s + first.toJson() + u","_s +
                                                                 again.toJson() + u"]"_s));
    QCOMPARE(fresh.state.appSettingsProvider().value().translationLanguages,
             (QStringList{u"de"_s, u"ja"_s}));
    CustomPresetsNotifier& presets = fresh.state.customPresetsProvider();
    QCOMPARE(presets.value().size(), 1);
    QCOMPARE(presets.value().first().name, u"One"_s);
    // Written back once, with the one just added beside it.
    QFuture<void> written;
    presets.add(u"Three"_s, u"third"_s, std::nullopt, ModelTier::light, &written);
    awaitFuture(written);
    QCOMPARE(presets.value().size(), 2);
    // The new preset must get an id of its own. Clashing with the one already there would make it
    // the next repeat to be dropped.
    QVERIFY(presets.value().at(0).id != presets.value().at(1).id);
    // "second" is the instruction of the dropped preset and stands nowhere else in the list. Its
    // absence shows that the rewritten value holds only the presets that were kept.
    QVERIFY(!fresh.store.value(prefs::customPresets)->contains(u"second"_s));
}

// Creates the QApplication that widgets need and runs the private slots in the order they are
// declared. The moc file is included below because the class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
