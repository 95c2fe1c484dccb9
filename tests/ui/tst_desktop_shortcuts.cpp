// SPDX-License-Identifier: MIT
// The hotkeys in the desktop's own shortcuts, as the user meets them in Settings: added only
// on their word, kept in step with the settings once added, the sway lines to copy, and
// "Press it now". The desktop's shortcut store is faked at its seam.

#include "app/providers/app_settings_notifier.h"
#include "app/providers/desktop_shortcut_binding.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/services/platform/chord_label.h"
#include "app/ui/preferences/desktop_shortcuts_panel.h"
#include "tests/support/await_future.h"
#include "tests/support/desktop_state.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Drives the real panel over a DesktopShortcutBinding that writes to an in-memory store. init()
// gives the running test a fresh state, store and binding; the test adjusts the store if it needs
// to, calls showPanel(), then clicks in the panel or changes a notifier and compares the store's
// entries with the panel's texts. Changes through the notifiers are awaited, so store and panel
// have to agree as soon as the future is done. A store's writable flag is set before showPanel(),
// because the panel's controls depend on it.
KeyChord chord(int key, QStringList modifiers)
{
    return KeyChord::create(KeyboardKey::logical(std::uint32_t(key)), std::move(modifiers));
}

} // namespace

class TestDesktopShortcuts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addedOnlyOnTheUsersWordThenKeptInStep();
    void aRefusalIsShownInItsWords();
    void pressItNowWaitsThenConfirmsOrGivesUp();
    void swayShowsTheLinesToCopy();
    void everyControlIsReachedByTabAndNamed_data();
    void everyControlIsReachedByTabAndNamed();

private:
    void showPanel();

    std::unique_ptr<DesktopState> m_desktop;
    // Held by value so that a test can read entries and binds directly; the binding works on this
    // same object.
    MemoryDesktopShortcuts m_shortcuts;
    std::unique_ptr<DesktopShortcutBinding> m_binding;
    std::unique_ptr<QWidget> m_window;
    // Belongs to m_window through its layout, so it is valid only while that window exists.
    DesktopShortcutsPanel* m_panel = nullptr;
};

void TestDesktopShortcuts::init()
{
    m_desktop = std::make_unique<DesktopState>(this);
    // Clears the entries, counters, refusal and writable flag of the previous test, before the new
    // binding sees the store.
    m_shortcuts = MemoryDesktopShortcuts();
    m_binding = std::make_unique<DesktopShortcutBinding>(
        m_shortcuts, m_desktop->state.appSettingsProvider(),
        m_desktop->state.transformHotkeysProvider());
}

void TestDesktopShortcuts::cleanup()
{
    // The panel uses the binding and the binding uses the notifiers in the state, so they go in
    // that order.
    m_window.reset();
    m_binding.reset();
    m_desktop.reset();
}

void TestDesktopShortcuts::showPanel()
{
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    // A control outside the panel, from which the Tab test starts and to which it must come back.
    auto* before = new QPushButton(u"Before"_s);
    before->setObjectName(u"before"_s);
    layout->addWidget(before);
    m_panel = new DesktopShortcutsPanel(*m_binding);
    layout->addWidget(m_panel);
    m_window->show();
    // A failure here returns from this helper, not from the test that called it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestDesktopShortcuts::addedOnlyOnTheUsersWordThenKeptInStep()
{
    showPanel();
    AppSettingsNotifier& settings = m_desktop->state.appSettingsProvider();
    TransformHotkeysNotifier& transforms = m_desktop->state.transformHotkeysProvider();
    QCOMPARE(m_panel->statusLabel()->text(),
             u"Ctrl+Shift+, (palette): not bound yet — <Ctrl+Shift+,>"_s);
    QCOMPARE(m_panel->bindButton()->text(), u"Add to GNOME's keyboard shortcuts"_s);

    // Without the user's word, a changed hotkey binds nothing.
    awaitFuture(settings.setHotkey(chord(Qt::Key_Space, {u"control"_s, u"alt"_s})));
    // The counter would also show a rewrite that left the entries looking the same.
    QCOMPARE(m_shortcuts.binds, 0);

    // The click binds the hotkey as it is now, Ctrl+Alt+Space, not the default the panel opened
    // with.
    QTest::mouseClick(m_panel->bindButton(), Qt::LeftButton);
    QCOMPARE(m_shortcuts.entries,
             (QList<std::pair<QString, QString>>{{u"palette"_s, u"<Ctrl+Alt+Space>"_s}}));
    QCOMPARE(m_panel->statusLabel()->text(),
             u"Ctrl+Alt+Space (palette): bound in GNOME's keyboard shortcuts as "
             u"<Ctrl+Alt+Space>"_s);
    QCOMPARE(m_panel->bindButton()->text(), u"Remove from GNOME's keyboard shortcuts"_s);

    // Once added, they follow the settings: a new transform hotkey comes, a removed one goes.
    awaitFuture(transforms.setFor({u"case.upper"_s, chord(Qt::Key_U, {u"control"_s}), true}));
    QCOMPARE(m_shortcuts.entries.size(), 2);
    // A transform's entry is named "transform-" plus its id, and comes after the palette's.
    QCOMPARE(m_shortcuts.entries.last(), (std::pair{u"transform-case.upper"_s, u"<Ctrl+U>"_s}));
    QVERIFY(m_panel->statusLabel()->text().contains(
        u"Ctrl+U (case.upper): bound in GNOME's keyboard shortcuts as <Ctrl+U>"_s));
    awaitFuture(transforms.remove(u"case.upper"_s));
    QCOMPARE(m_shortcuts.entries.size(), 1);
    awaitFuture(settings.resetHotkey());
    // The palette entry is replaced, not joined by a second one: the list still holds one pair,
    // now with the default chord.
    QCOMPARE(m_shortcuts.entries,
             (QList<std::pair<QString, QString>>{{u"palette"_s, u"<Ctrl+Shift+,>"_s}}));

    // Removed on the user's word; later changes bind nothing again.
    QTest::mouseClick(m_panel->bindButton(), Qt::LeftButton);
    QVERIFY(m_shortcuts.entries.isEmpty());
    // Earlier steps have raised the counter, so "nothing more was bound" is measured from here and
    // not from 0.
    const int binds = m_shortcuts.binds;
    awaitFuture(settings.setHotkey(chord(Qt::Key_K, {u"control"_s, u"alt"_s})));
    QCOMPARE(m_shortcuts.binds, binds);
    QCOMPARE(m_panel->bindButton()->text(), u"Add to GNOME's keyboard shortcuts"_s);
}

void TestDesktopShortcuts::aRefusalIsShownInItsWords()
{
    showPanel();
    m_shortcuts.refusal = u"GNOME's keyboard shortcut settings could not be written"_s;
    QLabel* error = m_panel->findChild<QLabel*>(u"desktopShortcutsError"_s);
    QVERIFY(error);
    QVERIFY(!error->isVisibleTo(m_window.get()));
    // Has to be set up before the click that logs the warning; the test also fails if the warning
    // doesn't come.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(u"Could not add the hotkeys to the desktop"_s));
    QTest::mouseClick(m_panel->bindButton(), Qt::LeftButton);
    QVERIFY(error->isVisibleTo(m_window.get()));
    // The store's refusal has no full stop; the panel adds it.
    QCOMPARE(error->text(), u"GNOME's keyboard shortcut settings could not be written."_s);
    // A refused add leaves the hotkeys not added, so the button still offers to add them.
    QCOMPARE(m_panel->bindButton()->text(), u"Add to GNOME's keyboard shortcuts"_s);
}

void TestDesktopShortcuts::pressItNowWaitsThenConfirmsOrGivesUp()
{
    showPanel();
    QLabel* check = m_panel->checkLabel();
    QVERIFY(!check->isVisibleTo(m_window.get()));
    // A press with no check waiting is an ordinary press.
    QVERIFY(!m_binding->takePress());

    QTest::keyClick(m_panel->checkButton(), Qt::Key_Space);
    QCOMPARE(check->text(), u"Waiting — press Ctrl+Shift+, now."_s);
    // The first press uses up the waiting check and returns true; the next one returns false.
    QVERIFY(m_binding->takePress());
    QCOMPARE(check->text(), u"It works — the desktop ran Quellor Text when you pressed it."_s);
    QVERIFY(!m_binding->takePress());

    // 30 ms instead of the normal wait. The label still says 20 seconds, so its text does not
    // follow this argument.
    m_binding->startCheck(30);
    QTRY_COMPARE(m_binding->check(), DesktopShortcutBinding::Check::timedOut);
    QVERIFY(check->text().startsWith(u"No press arrived in 20 seconds."_s));
    // A late press is an ordinary press again.
    QVERIFY(!m_binding->takePress());
}

void TestDesktopShortcuts::swayShowsTheLinesToCopy()
{
    m_shortcuts.writable = false;
    awaitFuture(m_desktop->state.transformHotkeysProvider().setFor(
        {u"case.upper"_s, chord(Qt::Key_U, {u"control"_s}), true}));
    showPanel();
    QVERIFY(!m_panel->bindButton());
    const QString lines = u"bindsym <Ctrl+Shift+,> exec q trigger\n"
                          u"bindsym <Ctrl+U> exec q trigger --transform case.upper"_s;
    // The palette's line comes first, then the transform's, with no line break after the last.
    QCOMPARE(m_panel->configLines()->toPlainText(), lines);
    QVERIFY(m_panel->statusLabel()->text().startsWith(
        u"Ctrl+Shift+, (palette): by your sway config once the line is in it"_s));
    QTest::mouseClick(m_panel->copyButton(), Qt::LeftButton);
    // The copied text ends with a line break, which the text box does not show.
    QCOMPARE(QGuiApplication::clipboard()->text(), lines + u'\n');
    QCOMPARE(m_panel->copyButton()->text(), u"Copied"_s);
    // The lines follow the settings; nothing is written anywhere.
    awaitFuture(m_desktop->state.transformHotkeysProvider().remove(u"case.upper"_s));
    QCOMPARE(m_panel->configLines()->toPlainText(), u"bindsym <Ctrl+Shift+,> exec q trigger"_s);
    QCOMPARE(m_shortcuts.binds, 0);
}

void TestDesktopShortcuts::everyControlIsReachedByTabAndNamed_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("GNOME") << true;
    QTest::newRow("sway") << false;
}

void TestDesktopShortcuts::everyControlIsReachedByTabAndNamed()
{
    QFETCH(bool, writable);
    m_shortcuts.writable = writable;
    showPanel();
    QWidget* start = m_window->findChild<QWidget*>(u"before"_s);
    m_window->activateWindow();
    start->setFocus();
    // Focus comes only after the window is activated, so it is polled for.
    QTRY_COMPARE(QApplication::focusWidget(), start);
    QSet<QWidget*> visited;
    // The limit ends the loop if some control keeps the Tab for itself.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == start)
            break;
        visited.insert(QApplication::focusWidget());
    }
    // Tells a full round from a loop that ran out of its 20 steps.
    QCOMPARE(QApplication::focusWidget(), start);
    int controls = 0;
    for (QWidget* widget : m_panel->findChildren<QWidget*>()) {
        // Leaves out hidden widgets, such as the error label while nothing was refused.
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(m_window.get()))
            continue;
        ++controls;
        QVERIFY2(visited.contains(widget), qPrintable(u"not reached: "_s + widget->objectName()));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(u"no accessible name: "_s + widget->objectName()));
    }
    // The fixed number catches a control that drops out of the loop above because it was hidden or
    // lost its Tab focus.
    QCOMPARE(controls, writable ? 3 : 4); // status, bind or lines + copy, check
}

QTEST_MAIN(TestDesktopShortcuts)
#include "tst_desktop_shortcuts.moc"
