// SPDX-License-Identifier: MIT
// The first minutes with the real program as the host starts it (DesktopApp with its real
// window, state, settings file and dialogs), the desktop faked only at the host's seams,
// and a releases site on the loopback network. Driven with QTest events as a user would.

#include "app/app_controller.h"
#include "app/core/settings/preference_keys.h"
#include "app/core/settings/preferences_store.h"
#include "app/desktop_app.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/services/platform/app_actions.h"
#include "app/services/platform/hotkey_service.h"
#include "app/services/platform/tray_service.h"
#include "app/ui/components/alert_dialog.h"
#include "app/ui/components/dialog_presentation.h"
#include "app/ui/components/elided_label.h"
#include "app/ui/onboarding/accessibility_permission_card.h"
#include "app/ui/onboarding/accessibility_required_dialog.h"
#include "app/ui/onboarding/hotkey_hero.h"
#include "app/ui/onboarding/onboarding_dialog.h"
#include "app/ui/palette/transform_argument_dialog.h"
#include "app/ui/preferences/custom_preset_editor_dialog.h"
#include "app/ui/preferences/hotkey_dialogs.h"
#include "app/ui/preferences/hotkey_recorder_field.h"
#include "app/ui/preferences/hotkeys_settings_view.h"
#include "app/ui/preferences/language_picker_dialog.h"
#include "app/ui/preferences/preferences_dialog.h"
#include "app/ui/preferences/transforms_settings_view.h"
#include "app/ui/shell/main_window.h"
#include "app/ui/updates/update_banner.h"
#include "halvark_core/settings/confirm_dialog.h"
#include "halvark_core/usage/usage_recorder.h"
#include "halvark_core/usage/usage_settings_view.h"
#include "halvark_core/usage/usage_summary_panel.h"
#include "halvark_updates/update_scheduler.h"
#include "tests/support/await_future.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_host.h"
#include "tests/support/loopback_http_server.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A dialog on screen, whether a window of its own or drawn inside the program's window.
template <typename T>
T* shownWindow(const QString& objectName = {})
{
    // Goes through child widgets too, not just top-level windows, which is how a dialog drawn
    // inside the main window is found. An empty objectName matches any name; with several matches
    // the first one found is returned.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* found = qobject_cast<T*>(widget);
        if (found && found->isVisible() &&
            (objectName.isEmpty() || found->objectName() == objectName))
            return found;
    }
    return nullptr;
}

// Lets a test show that asking twice for a dialog opened it once, which shownWindow() cannot tell.
template <typename T>
int countShown()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qobject_cast<T*>(widget) && widget->isVisible())
            ++count;
    }
    return count;
}

// Visibility is judged relative to root, so a label hidden inside a dialog is left out even though
// findChildren() returns it.
QStringList labelTexts(QWidget* root)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root))
            texts.append(label->text());
    }
    return texts;
}

// Matches the whole text exactly and does not look at visibility. Returns null when no button has
// the text, which pressOn() turns into a failure.
QPushButton* buttonNamed(QWidget* root, const QString& text)
{
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Takes the addresses the program opens in the browser.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Called by name through QDesktopServices, so it has to stay a slot that takes a QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

// A test usually writes preferences through store(), sets what the fakes will answer, and only
// then calls startApp(), since the program reads both while it starts. Afterwards it polls the
// widgets, the state or the settings file for the result. Within one test stopApp() and startApp()
// can be repeated on the same home directory, which is how the tests look at a second or third
// start.
class TestFirstUse : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs before every test and every data row, so rows share no settings file or server.
    void init();
    void cleanup();

    void aFirstStartWelcomesAndGetStartedRecordsIt();
    void theLaunchAtLoginPromptComesTwiceAtMost();
    void theWelcomeFollowsTheHotkeyAndClosesEveryWay();
    void thePermissionCardSaysWhatIsMissingAndChecksAgain();
    void theHotkeyWithoutXTestShowsTheRequiredDialog();
    void theNoticeBarAnnouncesSkipsAndDismisses();
    void checkingOnDemandShowsEachResult_data();
    void checkingOnDemandShowsEachResult();
    void enterAndSpaceRunOnlyTheFocusedButton_data();
    void enterAndSpaceRunOnlyTheFocusedButton();
    void enterOnADestructiveDialogAsItOpensDestroysNothing_data();
    void enterOnADestructiveDialogAsItOpensDestroysNothing();

private:
    // Settings on that page, over the program's window.
    QWidget* openSettings(PreferencesCategory category);
    int usageEvents();
    void startApp(bool atLogin = false);
    void stopApp();
    // Opens the program's settings file anew on each call, so a polled store().value(...) sees
    // what the program has written since the last look.
    PreferencesStore store() const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<LoopbackHttpServer> m_releases;
    // The version and status the release server answers with. They are read when a request
    // arrives, so a test can change them at any time before the check.
    QByteArray m_latest = "0.1.0";
    int m_status = 200;
    UrlCatcher m_urls;

    // Owns the channels: calls still queued when a test ends die with them.
    std::unique_ptr<QObject> m_channels;
    std::unique_ptr<FakeHost> m_host;
    // Counts the copy keystrokes sent, which shows whether a capture was attempted.
    ScriptedKeystrokes m_keys;
    std::unique_ptr<FakeHotkeyFacility> m_hotkeys;
    // Uses the host, the keystrokes and the hotkey facility above by pointer, so it has to be gone
    // before they are.
    std::unique_ptr<DesktopApp> m_app;
};

void TestFirstUse::initTestCase()
{
    qputenv("QUELLOR_BUNDLED_ICONS", "1");
    // A loopback port that the test does not serve keeps the pricing request on this machine.
    qputenv("QUELLOR_PRICING_FEED_URL", "http://127.0.0.1:9/api.json");
    // Without handlers for both schemes, clicking a link in a test would open the real browser.
    QDesktopServices::setUrlHandler(u"https"_s, &m_urls, "open");
    QDesktopServices::setUrlHandler(u"http"_s, &m_urls, "open");
}

void TestFirstUse::cleanupTestCase()
{
    // The handlers point at m_urls, so they are taken back before that object is destroyed.
    QDesktopServices::unsetUrlHandler(u"https"_s);
    QDesktopServices::unsetUrlHandler(u"http"_s);
}

void TestFirstUse::init()
{
    // A new directory for each run, with the configuration, data and cache paths moved into it.
    // The variables have to be set before the program starts and looks up its paths.
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_home->filePath(u"config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", m_home->filePath(u"data"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", m_home->filePath(u"cache"_s).toUtf8());
    m_releases = std::make_unique<LoopbackHttpServer>();
    m_latest = "0.1.0";
    m_status = 200;
    // With m_latest at "0.1.0" the body is {"version":"0.1.0"}. The status is sent beside it
    // unchanged, so a 404 can carry a well-formed body.
    m_releases->route("GET", "/quellor-text/latest.json", [this](const auto&) {
        return LoopbackHttpServer::Response{m_status, {}, {R"({"version":")" + m_latest + "\"}"}};
    });
    qputenv("QUELLOR_RELEASES_URL", m_releases->baseUrl().toUtf8());
    m_urls.opened.clear();
    m_channels = std::make_unique<QObject>();
    m_host = std::make_unique<FakeHost>(m_channels.get());
    m_hotkeys = std::make_unique<FakeHotkeyFacility>();
    // Gives the chords the names the tests use, such as "Ctrl+Shift+," in startApp() and in
    // press().
    m_hotkeys->describe = describeChord;
}

void TestFirstUse::cleanup()
{
    // First, while the facility, the channels and the server that the program may still use exist.
    // It does nothing if the test has already stopped the program.
    stopApp();
    m_hotkeys.reset();
    // Before the host, so that a call still queued on a channel is dropped rather than run against
    // a host that is gone.
    m_channels.reset();
    m_host.reset();
    m_releases.reset();
    m_home.reset();
}

void TestFirstUse::startApp(bool atLogin)
{
    // Set before start(), which decides from it whether a window is shown.
    m_host->launchedAtLogin = atLogin;
    DesktopHost host;
    host.channels = m_host->library;
    host.keystrokes = &m_keys;
    host.hotkeys = m_hotkeys.get();
    m_app = std::make_unique<DesktopApp>(host);
    m_app->start();
    // Returns once the default hotkey is registered, so a test can press it at once. A test that
    // stored another chord before starting would time out here; those that change the hotkey do so
    // afterwards.
    QTRY_VERIFY(m_hotkeys->registered().contains(u"Ctrl+Shift+,"_s));
}

void TestFirstUse::stopApp()
{
    // A test may have stopped the program itself before cleanup() calls this again.
    if (!m_app)
        return;
    // Open dialogs are answered as if dismissed, so code that waits for an answer gets one while
    // the program still exists.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    // The channels outlive this copy of the program (the next start uses them too): the
    // calls it still has queued on them are answered while the services that asked are
    // alive.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
    // Its hotkeys are given back to the facility, which also outlives it, before it goes.
    awaitFuture(m_app->controller().dispose());
    // Only after dispose() has finished, so the facility is not left with hotkeys of a program
    // that is gone.
    m_app.reset();
    // Deferred deletes normally wait for an event loop. They are run here so that the search
    // through all widgets after the next start does not find dialogs of this one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

PreferencesStore TestFirstUse::store() const
{
    // The path lies under the XDG_CONFIG_HOME that init() sets, so this is the same file the
    // running program uses.
    return PreferencesStore(m_home->filePath(u"config/halvark/quellor-text.conf"_s));
}

// Covers the way from an empty settings file to a recorded welcome, and then a second start on the
// same file to see that the record counts.
void TestFirstUse::aFirstStartWelcomesAndGetStartedRecordsIt()
{
    startApp();
    OnboardingDialog* welcome = nullptr;
    // The assignment is part of the polled expression: it is repeated until a dialog is found, and
    // welcome then holds it.
    QTRY_VERIFY((welcome = shownWindow<OnboardingDialog>()));
    QVERIFY(m_app->window().isVisible());
    QCOMPARE(welcome->windowTitle(), u"Welcome to Quellor Text"_s);
    QVERIFY(labelTexts(welcome).contains(u"Welcome to Quellor Text"_s));
    // No hotkey stored: the default one, as key caps.
    QCOMPARE(welcome->hero()->keyCaps(), (QStringList{u"Ctrl"_s, u"Shift"_s, u","_s}));
    // The card learns about access from an answer of the host, so its final state is waited for.
    QTRY_COMPARE(welcome->permissionCard()->content().panel, PermissionCardContent::Panel::granted);
    for (const QString& text :
         {u"Instant transforms"_s, u"AI transforms"_s,
          u"Case, formatting, JSON, encoding and more — offline, instant, no API key."_s})
        QVERIFY2(labelTexts(welcome).join(u'\n').contains(text), qPrintable(text));
    // Within the bounds the window leaves it.
    QVERIFY(welcome->width() <= 600 && welcome->height() <= 660);
    // The tighter bound in a small window: at a width of 640 the dialog may take 592, less than
    // the 600 above.
    QVERIFY(welcome->width() <= m_app->window().width() - 48);
    QVERIFY(activeScrim(&m_app->window()));

    // "Documentation" opens the pages and leaves the welcome open.
    QTest::mouseClick(welcome->documentationButton(), Qt::LeftButton);
    QCOMPARE(m_urls.opened.size(), 1);
    QVERIFY(m_urls.opened.first().path().endsWith(u"/quellor-text/docs/"_s));
    QVERIFY(welcome->isVisible());
    // Reading the documentation must not count as finishing the welcome.
    QVERIFY(!m_app->state().appSettingsProvider().value().hasCompletedOnboarding);

    QTest::mouseClick(welcome->getStartedButton(), Qt::LeftButton);
    QTRY_VERIFY(!shownWindow<OnboardingDialog>());
    // The state is checked before the file because writing follows later; the file has its own
    // wait below.
    QTRY_VERIFY(m_app->state().appSettingsProvider().value().hasCompletedOnboarding);
    QVERIFY(!activeScrim(&m_app->window()));
    // Written to the settings file: the next start shows no welcome.
    QTRY_VERIFY(store().value(prefs::hasCompletedOnboarding));
    // The home directory stays, so the next start reads what this one wrote.
    stopApp();
    startApp();
    QTRY_VERIFY(m_app->window().isVisible());
    // A dialog that should not come gives nothing to wait for, so it gets a fixed time in which it
    // could wrongly appear.
    QTest::qWait(200);
    QVERIFY(!shownWindow<OnboardingDialog>());
}

// Goes through five starts on one settings file. The count and the dismissed flag carry over from
// start to start, so the order of the steps matters.
void TestFirstUse::theLaunchAtLoginPromptComesTwiceAtMost()
{
    {
        // The inner block ends this store before the program opens the same file.
        PreferencesStore prefs = store();
        awaitFuture(prefs.set(prefs::hasCompletedOnboarding, true));
    }
    // First start: offered; dismissed with Escape, which is no answer at all.
    startApp();
    AlertDialog* prompt = nullptr;
    QTRY_VERIFY((prompt = shownWindow<AlertDialog>(u"launchAtLoginPrompt"_s)));
    QCOMPARE(prompt->titleLabel()->text(), u"Launch at login?"_s);
    QVERIFY(labelTexts(prompt).join(u'\n').contains(
        u"It opens quietly in the system tray — no window.\n\nYou can change this any time in "
        u"Settings or from the tray menu."_s));
    QTest::keyClick(prompt, Qt::Key_Escape);
    QTRY_VERIFY(!shownWindow<AlertDialog>(u"launchAtLoginPrompt"_s));
    // Showing the prompt is what counts, not the answer: Escape also takes the number from 0 to 1,
    // but leaves the dismissed flag off.
    QTRY_COMPARE(store().value(prefs::launchAtLoginPromptCount), 1);
    QVERIFY(!store().value(prefs::launchAtLoginPromptDismissed));
    QVERIFY(!m_host->autostartEnabled);
    stopApp();

    // Second start: offered again; "Not now".
    startApp();
    QTRY_VERIFY((prompt = shownWindow<AlertDialog>(u"launchAtLoginPrompt"_s)));
    QTest::mouseClick(buttonNamed(prompt, u"Not now"_s), Qt::LeftButton);
    // "Not now" counts like Escape. With two showings used up, the next start offers nothing.
    QTRY_COMPARE(store().value(prefs::launchAtLoginPromptCount), 2);
    stopApp();

    // Third start: the limit is reached.
    startApp();
    QTRY_VERIFY(m_app->window().isVisible());
    QTest::qWait(300);
    QVERIFY(!shownWindow<AlertDialog>(u"launchAtLoginPrompt"_s));
    // Still 2: a start that shows no prompt does not count one either.
    QCOMPARE(store().value(prefs::launchAtLoginPromptCount), 2);
    stopApp();

    // Fresh settings: "Launch at login" turns it on and stops the prompts.
    {
        PreferencesStore prefs = store();
        // Resetting the count is enough to bring the prompt back, since neither Escape nor "Not
        // now" set the dismissed flag.
        awaitFuture(prefs.set(prefs::launchAtLoginPromptCount, qint64(0)));
    }
    startApp();
    QTRY_VERIFY((prompt = shownWindow<AlertDialog>(u"launchAtLoginPrompt"_s)));
    QTest::mouseClick(buttonNamed(prompt, u"Launch at login"_s), Qt::LeftButton);
    QTRY_VERIFY(m_host->autostartEnabled);
    // Accepting sets the same flag as refusing for good, so the prompt does not return although
    // the count is only 1.
    QTRY_VERIFY(store().value(prefs::launchAtLoginPromptDismissed));
    stopApp();

    // Started at login: no window, no welcome, no prompt.
    {
        PreferencesStore prefs = store();
        awaitFuture(prefs.set(prefs::hasCompletedOnboarding, false));
    }
    // Switched off again in the fake host, so the last start doesn't run with the result of the
    // accepted prompt.
    m_host->autostartEnabled = false;
    startApp(true);
    QTest::qWait(300);
    QVERIFY(!m_app->window().isVisible());
    // Any visible dialog fails this, so it covers the welcome and the prompt together.
    QVERIFY(!shownWindow<QDialog>());
}

void TestFirstUse::theWelcomeFollowsTheHotkeyAndClosesEveryWay()
{
    {
        PreferencesStore prefs = store();
        // Keeps the launch-at-login prompt from appearing once the welcome is closed, where it
        // would get in the way of the later steps.
        awaitFuture(prefs.set(prefs::launchAtLoginPromptDismissed, true));
    }
    startApp();
    OnboardingDialog* welcome = nullptr;
    QTRY_VERIFY((welcome = shownWindow<OnboardingDialog>()));
    awaitFuture(m_app->state().appSettingsProvider().setHotkey(
        KeyChord::create(KeyboardKey::logical(Qt::Key_Space), QStringList{u"alt"_s, u"meta"_s})));
    // Compared without polling: the open welcome has to show the new chord by the time the setting
    // is stored. The modifier stored as "meta" is shown as "Super".
    QCOMPARE(welcome->hero()->keyCaps(), (QStringList{u"Alt"_s, u"Super"_s, u"Space"_s}));

    // The × button closes it and records onboarding.
    QCOMPARE(welcome->closeButton()->toolTip(), u"Close"_s);
    QTest::mouseClick(welcome->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(m_app->state().appSettingsProvider().value().hasCompletedOnboarding);

    // From the tray after that: the same welcome, at most once at a time.
    QTRY_VERIFY(m_app->controller().tray());
    // Belongs to the running program, so it can be used until stopApp().
    TrayService* tray = m_app->controller().tray();
    // Both requests come before the event loop runs again, so the second arrives while the first
    // may not have shown anything yet.
    tray->activate(u"welcome"_s);
    tray->activate(u"welcome"_s);
    QTRY_VERIFY((welcome = shownWindow<OnboardingDialog>()));
    QCOMPARE(countShown<OnboardingDialog>(), 1);
    QCOMPARE(welcome->hero()->keyCaps(), (QStringList{u"Alt"_s, u"Super"_s, u"Space"_s}));
    // Escape closes it.
    QTest::keyClick(welcome, Qt::Key_Escape);
    QTRY_VERIFY(!shownWindow<OnboardingDialog>());

    // A click beside it, on the window it covers, closes it too; the window's own
    // content takes nothing meanwhile.
    tray->activate(u"welcome"_s);
    QTRY_VERIFY((welcome = shownWindow<OnboardingDialog>()));
    QWidget* scrim = activeScrim(&m_app->window());
    QVERIFY(scrim);
    // While the welcome is open the window's own content is disabled, so neither clicks nor keys
    // reach it.
    QVERIFY(!m_app->window().findChild<QWidget*>(u"fullWindow"_s)->isEnabled());
    // Near the corner, a point on the scrim that the dialog does not cover.
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(!shownWindow<OnboardingDialog>());
    // Closing has to enable the content again, or the window would stay dead after the welcome.
    QVERIFY(m_app->window().findChild<QWidget*>(u"fullWindow"_s)->isEnabled());
    QVERIFY(m_app->state().appSettingsProvider().value().hasCompletedOnboarding);
}

void TestFirstUse::thePermissionCardSaysWhatIsMissingAndChecksAgain()
{
    // Before the start, so the card's first answer from the host is already a refusal.
    m_host->trusted = false;
    {
        PreferencesStore prefs = store();
        awaitFuture(prefs.set(prefs::launchAtLoginPromptDismissed, true));
    }
    startApp();
    OnboardingDialog* welcome = nullptr;
    QTRY_VERIFY((welcome = shownWindow<OnboardingDialog>()));
    AccessibilityPermissionCard* card = welcome->permissionCard();
    QTRY_COMPARE(card->content().panel, PermissionCardContent::Panel::needsAccess);
    QCOMPARE(card->property("tone").toString(), u"warning"_s);
    // What is missing, and what to do about it.
    QTRY_VERIFY(labelTexts(card).join(u'\n').contains(u"no XTEST extension"_s));
    QStringList texts = labelTexts(card);
    QVERIFY(texts.contains(u"Desktop access needed"_s));
    QVERIFY(texts.join(u'\n').contains(u"Turn XTEST on"_s));
    QCOMPARE(card->actionButton()->text(), u"Check again"_s);
    QVERIFY(card->actionButton()->isVisible());

    // The desktop changed (here: the host now finds XTEST, but no window manager).
    m_host->trusted = true;
    m_host->gaps = {CaptureAccess::Gap::noActiveWindowHint};
    // Start-up has asked the host already. The number before the click shows later that "Check
    // again" made a new request instead of repeating the old answer.
    const int asked = m_host->calls.count(u"captureAccess"_s);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_COMPARE(card->content().panel, PermissionCardContent::Panel::granted);
    QVERIFY(m_host->calls.count(u"captureAccess"_s) > asked);
    QCOMPARE(card->property("tone").toString(), u"success"_s);
    // Still said, as a limit rather than a block.
    QTRY_VERIFY(
        labelTexts(card).join(u'\n').contains(u"pasted into whichever window has the focus"_s));
    // Read again, because the list taken earlier holds the texts from before the click.
    texts = labelTexts(card);
    QVERIFY(texts.contains(u"Desktop access ready — the hotkey, capture and paste work here"_s));
    QVERIFY(!texts.join(u'\n').contains(u"XTEST"_s));
    // With access granted there is nothing left to check, even though a limit is still described.
    QVERIFY(!card->actionButton()->isVisible());
}

// The program runs without a window at first, so the test also shows that pressing the hotkey
// brings the window up for the dialog.
void TestFirstUse::theHotkeyWithoutXTestShowsTheRequiredDialog()
{
    {
        PreferencesStore prefs = store();
        awaitFuture(prefs.set(prefs::hasCompletedOnboarding, true));
        awaitFuture(prefs.set(prefs::launchAtLoginPromptDismissed, true));
    }
    // The refusal is in place before the hotkey is pressed, so the press ends in the dialog and
    // not in a capture.
    m_host->trusted = false;
    startApp(true);
    m_hotkeys->press(u"Ctrl+Shift+,"_s);
    AccessibilityRequiredDialog* required = nullptr;
    QTRY_VERIFY((required = shownWindow<AccessibilityRequiredDialog>()));
    QVERIFY(m_app->window().isVisible()); // dialogs live over the full window
    QCOMPARE(required->titleLabel()->text(), u"Desktop access required"_s);
    QString texts = labelTexts(required).join(u'\n');
    QVERIFY(texts.contains(
        u"You pressed the Quellor Text hotkey, but it can\u2019t read your selection yet."_s));
    QVERIFY(texts.contains(u"Once granted, press your hotkey again to transform text."_s));
    QTRY_VERIFY(labelTexts(required).join(u'\n').contains(u"XTEST"_s));
    QCOMPARE(m_keys.copies, 0); // nothing was captured

    // A second press while it is open shows no second one.
    m_hotkeys->press(u"Ctrl+Shift+,"_s);
    // Time for a wrongly opened second dialog to appear before they are counted.
    QTest::qWait(100);
    QCOMPARE(countShown<AccessibilityRequiredDialog>(), 1);

    // Once the desktop offers what capture needs, it closes itself.
    m_host->trusted = true;
    // The dialog contains the same permission card as the welcome. A granted answer to its button
    // closes the dialog without another click.
    QTest::mouseClick(required->permissionCard()->actionButton(), Qt::LeftButton);
    QTRY_VERIFY(!shownWindow<AccessibilityRequiredDialog>());
    // Gaining access does not run the earlier press after all: no copy is sent until the user
    // presses the hotkey again.
    QCOMPARE(m_keys.copies, 0);

    // Its Close button, when it stays.
    m_host->trusted = false;
    m_hotkeys->press(u"Ctrl+Shift+,"_s);
    QTRY_VERIFY((required = shownWindow<AccessibilityRequiredDialog>()));
    QTest::mouseClick(buttonNamed(required, u"Close"_s), Qt::LeftButton);
    QTRY_VERIFY(!shownWindow<AccessibilityRequiredDialog>());
}

void TestFirstUse::theNoticeBarAnnouncesSkipsAndDismisses()
{
    {
        PreferencesStore prefs = store();
        awaitFuture(prefs.set(prefs::hasCompletedOnboarding, true));
        awaitFuture(prefs.set(prefs::launchAtLoginPromptDismissed, true));
    }
    // Newer than the program's own 0.1.0 and set before the start, so the background check finds
    // it.
    m_latest = "1.4.0";
    startApp();
    auto* banner = m_app->window().findChild<UpdateBanner*>();
    QVERIFY(banner);
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(banner->message()->text(), u"Quellor Text 1.4.0 is available."_s);
    QCOMPARE(banner->dismissButton()->toolTip(), u"Dismiss"_s);
    // The tray learns of the version as well as the bar, so both are checked here and again after
    // the dismissal.
    QTRY_COMPARE(m_app->controller().tray()->state().availableVersion, std::optional(u"1.4.0"_s));

    QTest::mouseClick(banner->changelogButton(), Qt::LeftButton);
    QCOMPARE(m_urls.opened.size(), 1);
    // Just the end of the path is compared, which leaves the site's host out of the test.
    QVERIFY(m_urls.opened.first().path().endsWith(u"/quellor-text/changelog/"_s));

    QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
    QVERIFY(!banner->isVisible());
    // Dismissing clears the tray's notice along with the bar, but stores no skipped version: the
    // next check announces 1.4.0 again.
    QCOMPARE(m_app->controller().tray()->state().availableVersion, std::nullopt);

    // Found again by a later check, then skipped for good.
    QTRY_VERIFY(store().value(prefs::lastUpdateCheckAt).has_value());
    {
        PreferencesStore prefs = store();
        // Without a time of the last check the next start checks at once. The wait before this
        // makes sure the first check has already written its time and cannot overwrite the empty
        // value.
        awaitFuture(prefs.set(prefs::lastUpdateCheckAt, std::optional<qint64>()));
    }
    stopApp();
    startApp();
    // The old bar went with the stopped program, so the pointer has to be looked up in the new
    // window.
    banner = m_app->window().findChild<UpdateBanner*>();
    QTRY_VERIFY(banner->isVisible());
    QTest::mouseClick(banner->skipButton(), Qt::LeftButton);
    QVERIFY(!banner->isVisible());
    // Skipping, unlike dismissing, is written to the settings file together with the version it
    // applies to.
    QTRY_COMPARE(store().value(prefs::skippedUpdateVersion), std::optional(u"1.4.0"_s));
}

void TestFirstUse::checkingOnDemandShowsEachResult_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("latest");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::newRow("the same version") << 200 << QByteArray("0.1.0") << u"You're up to date"_s
                                      << u"You're on the latest version (v0.1.0)."_s << u"OK"_s;
    // The program is at 0.1.0, so a published 0.0.9 is older. The text says so instead of claiming
    // both are the same.
    QTest::newRow("an older release")
        << 200 << QByteArray("0.0.9") << u"You're up to date"_s
        << u"You're on v0.1.0, which is newer than the latest release (v0.0.9)."_s << u"OK"_s;
    QTest::newRow("a newer release") << 200 << QByteArray("0.2.0") << u"Update available"_s
                                     << u"Version 0.2.0 is available."_s << u"Open Changelog"_s;
    // The body still names a newer version, so this row fails if the status is ignored and 0.2.0
    // is offered.
    QTest::newRow("a missing manifest")
        << 404 << QByteArray("0.2.0") << u"Update check failed"_s
        << u"Couldn't check for updates. Check your connection and try again."_s << u"OK"_s;
}

void TestFirstUse::checkingOnDemandShowsEachResult()
{
    QFETCH(int, status);
    QFETCH(QByteArray, latest);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, button);
    {
        PreferencesStore prefs = store();
        awaitFuture(prefs.set(prefs::hasCompletedOnboarding, true));
        awaitFuture(prefs.set(prefs::launchAtLoginPromptDismissed, true));
        // Checked an hour ago: the background check stays quiet.
        awaitFuture(prefs.set(prefs::lastUpdateCheckAt,
                              std::optional(QDateTime::currentMSecsSinceEpoch() - 3'600'000)));
        // Together with the recent check above, this leaves the on-demand check as the one that
        // reaches the server.
        awaitFuture(prefs.set(prefs::autoUpdateCheckEnabled, false));
    }
    // Kept to compare at the end, where the stored time has to be exactly this one.
    const std::optional<qint64> lastCheck = store().value(prefs::lastUpdateCheckAt);
    m_status = status;
    m_latest = latest;
    startApp(true);
    QTRY_VERIFY(m_app->controller().tray());
    TrayService* tray = m_app->controller().tray();
    QVERIFY(tray->state().showUpdateItems);
    // Asked for twice in a row: one check, one dialog.
    tray->activate(u"check_updates"_s);
    tray->activate(u"check_updates"_s);
    // The program was started without a window; asking for a check shows it at once, before any
    // answer has come.
    QVERIFY(m_app->window().isVisible());
    AlertDialog* result = nullptr;
    QTRY_VERIFY((result = shownWindow<AlertDialog>(u"updateResult"_s)));
    // The result takes the place of the progress dialog, so the two are not on screen together.
    QVERIFY(!shownWindow<QDialog>(u"updateProgress"_s));
    // One request proves two things: the second activation joined the first check, and no
    // background check ran beside it.
    QCOMPARE(m_releases->requests().size(), 1);
    QCOMPARE(result->titleLabel()->text(), title);
    QVERIFY2(labelTexts(result).contains(text), qPrintable(labelTexts(result).join(u'\n')));
    if (title == u"Update available") {
        QVERIFY(labelTexts(result).contains(
            u"Open the changelog to see what's new and download the update."_s));
        QVERIFY(buttonNamed(result, u"Later"_s));
    }
    QTest::mouseClick(buttonNamed(result, button), Qt::LeftButton);
    QTRY_VERIFY(!shownWindow<AlertDialog>(u"updateResult"_s));
    // One address for "Open Changelog", none for "OK".
    QCOMPARE(m_urls.opened.size(), button == u"Open Changelog" ? 1 : 0);
    if (!m_urls.opened.isEmpty())
        QVERIFY(m_urls.opened.first().path().endsWith(u"/quellor-text/changelog/"_s));
    // On demand: no time stamp, no skipped version, no notice bar.
    QCOMPARE(store().value(prefs::lastUpdateCheckAt), lastCheck);
    QCOMPARE(store().value(prefs::skippedUpdateVersion), std::nullopt);
    // The newer version was reported in a dialog, so the bar must not announce it again.
    QVERIFY(!m_app->window().findChild<UpdateBanner*>()->isVisible());
}

// ------------------------------------------------------------ the keyboard in the dialogs

namespace {

// Each dialog of the program with a button besides its main one.
enum class DialogCase {
    welcomeDocumentation,
    launchNotNow,
    launchDontAskAgain,
    updateLater,
    deletePresetCancel,
    resetUsageCancel,
    globalHotkeyCancel,
    globalHotkeyResetToDefault,
    transformHotkeyCancel,
    presetEditorCancel,
    languagePickerCancel,
    argumentCancel,
};

// Puts the focus on the button, as Tab would, and presses the key there.
void pressOn(QAbstractButton* button, Qt::Key key)
{
    // A null button fails the test, but the return leaves just this helper and the caller goes on.
    QVERIFY(button);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, key);
}

// Waits for a dialog to appear. On a timeout it returns null and logs the class name, so the
// callers check the pointer with QVERIFY before using it.
template <typename T>
T* waitShown(const QString& objectName = {})
{
    T* found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = shownWindow<T>(objectName)) != nullptr; }))
        qWarning("no %s shown", T::staticMetaObject.className());
    return found;
}

// Differs both from the default Ctrl+Shift+, and from the Ctrl+Alt+J typed in the dialog, so the
// stored value tells whether Cancel, a reset or a save took place.
const KeyChord kCtrlAltK =
    KeyChord::create(KeyboardKey::logical(Qt::Key_K), QStringList{u"control"_s, u"alt"_s});

} // namespace

// Returns the content of the page, or null if the dialog is missing or stays hidden. The callers
// cast it to the page they expect, and a wrong page gives null as well.
QWidget* TestFirstUse::openSettings(PreferencesCategory category)
{
    m_app->actions().openPreferences(category);
    auto* dialog = m_app->window().findChild<PreferencesDialog*>();
    if (!dialog || !QTest::qWaitFor([dialog] { return dialog->isVisible(); }))
        return nullptr;
    return dialog->pageContent(category);
}

// Asks the recorder and not the panel, so the number is what is stored and not what is displayed.
int TestFirstUse::usageEvents()
{
    return int(awaitFuture(m_app->state().usageRecorderProvider().query(std::nullopt)).size());
}

void TestFirstUse::enterAndSpaceRunOnlyTheFocusedButton_data()
{
    QTest::addColumn<int>("dialogCase");
    QTest::addColumn<int>("key");
    const QList<std::pair<const char*, DialogCase>> cases = {
        {"welcome: Documentation", DialogCase::welcomeDocumentation},
        {"launch at login: Not now", DialogCase::launchNotNow},
        {"launch at login: Don't ask again", DialogCase::launchDontAskAgain},
        {"update available: Later", DialogCase::updateLater},
        {"delete custom transform: Cancel", DialogCase::deletePresetCancel},
        {"reset usage stats: Cancel", DialogCase::resetUsageCancel},
        {"set global hotkey: Cancel", DialogCase::globalHotkeyCancel},
        {"set global hotkey: Reset to default", DialogCase::globalHotkeyResetToDefault},
        {"add transform hotkey: Cancel", DialogCase::transformHotkeyCancel},
        {"new custom transform: Cancel", DialogCase::presetEditorCancel},
        {"add language: Cancel", DialogCase::languagePickerCancel},
        {"transform argument: Cancel", DialogCase::argumentCancel},
    };
    // Twelve buttons with two keys each give 24 rows. The enum value travels as an int and is cast
    // back in the test.
    for (const auto& [name, dialogCase] : cases) {
        QTest::newRow(QByteArray(QByteArray("Enter on ") + name).constData())
            << int(dialogCase) << int(Qt::Key_Return);
        QTest::newRow(QByteArray(QByteArray("Space on ") + name).constData())
            << int(dialogCase) << int(Qt::Key_Space);
    }
}

// Each case puts its dialog into a state where the main button would change something, presses the
// key on another button, and checks that just that button's action happened. Where a field has to
// be filled in first, the test makes sure the main button is enabled: a disabled one would hide an
// Enter that reached it.
void TestFirstUse::enterAndSpaceRunOnlyTheFocusedButton()
{
    QFETCH(int, dialogCase);
    QFETCH(int, key);
    const auto which = DialogCase(dialogCase);
    const auto press = Qt::Key(key);
    const bool aboutLaunchAtLogin =
        which == DialogCase::launchNotNow || which == DialogCase::launchDontAskAgain;
    {
        PreferencesStore prefs = store();
        // The welcome case needs onboarding still open, or its dialog would not come up.
        if (which != DialogCase::welcomeDocumentation)
            awaitFuture(prefs.set(prefs::hasCompletedOnboarding, true));
        // The other cases switch the prompt off so that it does not cover the dialog under test.
        if (!aboutLaunchAtLogin)
            awaitFuture(prefs.set(prefs::launchAtLoginPromptDismissed, true));
        awaitFuture(prefs.set(prefs::lastUpdateCheckAt,
                              std::optional(QDateTime::currentMSecsSinceEpoch() - 3'600'000)));
        // With the recent check above, no background check brings up a notice during the test.
        awaitFuture(prefs.set(prefs::autoUpdateCheckEnabled, false));
    }
    // Newer than the program's 0.1.0, so the check in the updateLater case ends in a dialog with a
    // "Later" button.
    m_latest = "0.2.0";
    startApp(which == DialogCase::updateLater);
    StateContainer& state = m_app->state();

    switch (which) {
    case DialogCase::welcomeDocumentation: {
        OnboardingDialog* welcome = waitShown<OnboardingDialog>();
        QVERIFY(welcome);
        pressOn(welcome->documentationButton(), press);
        // Its own action: the pages open, the welcome stays, nothing is recorded.
        QCOMPARE(m_urls.opened.size(), 1);
        QVERIFY(m_urls.opened.first().path().endsWith(u"/quellor-text/docs/"_s));
        QVERIFY(welcome->isVisible());
        // Gives a wrongly triggered "Get started" time to take effect before the state is read.
        QTest::qWait(100);
        QVERIFY(!state.appSettingsProvider().value().hasCompletedOnboarding);
        return;
    }
    case DialogCase::launchNotNow:
    case DialogCase::launchDontAskAgain: {
        AlertDialog* prompt = waitShown<AlertDialog>(u"launchAtLoginPrompt"_s);
        QVERIFY(prompt);
        const bool dontAsk = which == DialogCase::launchDontAskAgain;
        // Both buttons close the prompt and count one showing; they differ in the dismissed flag
        // checked below.
        pressOn(buttonNamed(prompt, dontAsk ? u"Don't ask again"_s : u"Not now"_s), press);
        QTRY_VERIFY(!shownWindow<AlertDialog>(u"launchAtLoginPrompt"_s));
        QTRY_COMPARE(store().value(prefs::launchAtLoginPromptCount), 1);
        // The choice is stored after the dialog closes, on the store's own thread.
        QTRY_COMPARE(store().value(prefs::launchAtLoginPromptDismissed), dontAsk);
        QTest::qWait(100);
        // The main button is "Launch at login", so a key that reached it would have switched this
        // on.
        QVERIFY(!m_host->autostartEnabled);
        return;
    }
    case DialogCase::updateLater: {
        QTRY_VERIFY(m_app->controller().tray());
        m_app->controller().tray()->activate(u"check_updates"_s);
        AlertDialog* result = waitShown<AlertDialog>(u"updateResult"_s);
        QVERIFY(result);
        QCOMPARE(result->titleLabel()->text(), u"Update available"_s);
        pressOn(buttonNamed(result, u"Later"_s), press);
        QTRY_VERIFY(!shownWindow<AlertDialog>(u"updateResult"_s));
        QTest::qWait(100);
        // An opened address would mean the key ran "Open Changelog" as well.
        QVERIFY(m_urls.opened.isEmpty());
        return;
    }
    case DialogCase::deletePresetCancel: {
        // One preset, so that a deletion would be visible as an empty list.
        state.customPresetsProvider().add(u"Keep me"_s, u"x"_s, std::nullopt, ModelTier::light);
        auto* page =
            qobject_cast<TransformsSettingsView*>(openSettings(PreferencesCategory::transforms));
        QVERIFY(page);
        // The tile has to be there before its delete button can be clicked, so the page is waited
        // for.
        QTRY_COMPARE(page->tiles().size(), 1);
        QTest::mouseClick(page->tiles().first()->deleteButton(), Qt::LeftButton);
        auto* confirm = waitShown<ConfirmDialog>();
        QVERIFY(confirm);
        pressOn(confirm->findChild<QPushButton*>(u"cancel"_s), press);
        QTRY_VERIFY(!shownWindow<ConfirmDialog>());
        QTest::qWait(100);
        QCOMPARE(state.customPresetsProvider().value().size(), 1);
        return;
    }
    case DialogCase::resetUsageCancel: {
        // A single usage event gives the reset something to delete; the reset button is clicked
        // once it is enabled.
        awaitFuture(state.usageRecorderProvider().record({QDateTime::currentDateTimeUtc(),
                                                          AiProvider::openai,
                                                          u"m"_s,
                                                          10,
                                                          5,
                                                          0.01,
                                                          u"t"_s,
                                                          {}}));
        auto* page = qobject_cast<UsageSettingsView*>(openSettings(PreferencesCategory::usage));
        QVERIFY(page);
        QTRY_VERIFY(page->panel()->resetButton()->isEnabled());
        QTest::mouseClick(page->panel()->resetButton(), Qt::LeftButton);
        auto* confirm = waitShown<ConfirmDialog>(u"resetUsageDialog"_s);
        QVERIFY(confirm);
        pressOn(confirm->findChild<QPushButton*>(u"cancel"_s), press);
        QTRY_VERIFY(!shownWindow<ConfirmDialog>());
        QTest::qWait(100);
        QCOMPARE(usageEvents(), 1);
        return;
    }
    case DialogCase::globalHotkeyCancel:
    case DialogCase::globalHotkeyResetToDefault: {
        // A stored chord of the user's own. Without it, "Reset to default" would change nothing
        // that could be checked.
        awaitFuture(state.appSettingsProvider().setHotkey(kCtrlAltK));
        auto* page = qobject_cast<HotkeysSettingsView*>(openSettings(PreferencesCategory::hotkeys));
        QVERIFY(page);
        QTest::mouseClick(page->changeGlobalButton(), Qt::LeftButton);
        auto* dialog = waitShown<HotkeyRecorderDialog>();
        QVERIFY(dialog);
        // Records a new chord without saving it, which enables Save: a key that went there would
        // store Ctrl+Alt+J.
        QTest::keyClick(dialog->field(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(dialog->saveButton()->isEnabled());
        const bool reset = which == DialogCase::globalHotkeyResetToDefault;
        pressOn(reset ? dialog->resetButton() : buttonNamed(dialog, u"Cancel"_s), press);
        QTRY_VERIFY(!shownWindow<HotkeyRecorderDialog>());
        QTest::qWait(100);
        // Reset to default removes the stored chord; Cancel keeps it. Neither saves Ctrl+Alt+J.
        const std::optional<KeyChord> stored = state.appSettingsProvider().value().hotkey;
        if (reset)
            QCOMPARE(stored, std::nullopt);
        else
            QCOMPARE(stored, std::optional(kCtrlAltK));
        return;
    }
    case DialogCase::transformHotkeyCancel: {
        auto* page = qobject_cast<HotkeysSettingsView*>(openSettings(PreferencesCategory::hotkeys));
        QVERIFY(page);
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        auto* dialog = waitShown<TransformHotkeyEditorDialog>();
        QVERIFY(dialog);
        // Saving needs a transform as well as a chord, so the first one in the list is chosen.
        dialog->picker()->setCurrentIndex(0);
        QTest::keyClick(dialog->field(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(dialog->saveButton()->isEnabled());
        pressOn(buttonNamed(dialog, u"Cancel"_s), press);
        QTRY_VERIFY(!shownWindow<TransformHotkeyEditorDialog>());
        QTest::qWait(100);
        QVERIFY(state.transformHotkeysProvider().value().isEmpty());
        return;
    }
    case DialogCase::presetEditorCancel: {
        auto* page =
            qobject_cast<TransformsSettingsView*>(openSettings(PreferencesCategory::transforms));
        QVERIFY(page);
        QTest::mouseClick(page->addPresetButton(), Qt::LeftButton);
        auto* editor = waitShown<CustomPresetEditorDialog>();
        QVERIFY(editor);
        QTest::keyClicks(editor->nameField(), u"Voice"_s);
        // Name and instruction are both filled in, so a save that slipped through would add a
        // preset.
        editor->instructionField()->setPlainText(u"Sound like me"_s);
        QVERIFY(editor->saveButton()->isEnabled());
        pressOn(editor->findChild<QPushButton*>(u"cancel"_s), press);
        QTRY_VERIFY(!shownWindow<CustomPresetEditorDialog>());
        QTest::qWait(100);
        QVERIFY(state.customPresetsProvider().value().isEmpty());
        return;
    }
    case DialogCase::languagePickerCancel: {
        // The default languages are taken as they are; the test compares before and after rather
        // than naming them.
        const QStringList before = state.appSettingsProvider().value().translationLanguages;
        auto* page =
            qobject_cast<TransformsSettingsView*>(openSettings(PreferencesCategory::transforms));
        QVERIFY(page);
        QTest::mouseClick(page->addLanguageButton(), Qt::LeftButton);
        auto* picker = waitShown<LanguagePickerDialog>();
        QVERIFY(picker);
        QVERIFY(picker->list()->count() > 0);
        pressOn(buttonNamed(picker, u"Cancel"_s), press);
        QTRY_VERIFY(!shownWindow<LanguagePickerDialog>());
        QTest::qWait(100);
        QCOMPARE(state.appSettingsProvider().value().translationLanguages, before);
        return;
    }
    case DialogCase::argumentCancel: {
        // Asked directly, without going through the palette. The future finishes when the dialog
        // is answered.
        QFuture<std::optional<QString>> asked = TransformArgumentDialog::ask(
            &m_app->window(), u"e.g. French"_s, u"Language"_s, u"Translate to…"_s);
        auto* dialog = waitShown<TransformArgumentDialog>();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->field(), u"French"_s);
        QVERIFY(dialog->runButton()->isEnabled());
        pressOn(buttonNamed(dialog, u"Cancel"_s), press);
        QTRY_VERIFY(asked.isFinished());
        // An answer of "French" would mean the key pressed Run; Cancel gives no value although
        // text was typed.
        QCOMPARE(asked.result(), std::nullopt);
        return;
    }
    }
    // The cases above all return, so this is reached only by a value of the enum that has no case.
    QFAIL("a case without a check");
}

void TestFirstUse::enterOnADestructiveDialogAsItOpensDestroysNothing_data()
{
    // False picks the dialog that deletes a preset, true the one that resets the usage numbers.
    // The steps and the expected result are the same for both.
    QTest::addColumn<bool>("usage");
    QTest::newRow("delete custom transform") << false;
    QTest::newRow("reset usage stats") << true;
}

// Unlike the test before, this one sets no focus itself. It presses Enter on the dialog just as it
// opens, which is what happens to a user who types on without looking.
void TestFirstUse::enterOnADestructiveDialogAsItOpensDestroysNothing()
{
    QFETCH(bool, usage);
    {
        PreferencesStore prefs = store();
        awaitFuture(prefs.set(prefs::hasCompletedOnboarding, true));
        awaitFuture(prefs.set(prefs::launchAtLoginPromptDismissed, true));
    }
    startApp();
    StateContainer& state = m_app->state();
    if (usage) {
        // The one event that a confirmed reset would remove.
        awaitFuture(state.usageRecorderProvider().record({QDateTime::currentDateTimeUtc(),
                                                          AiProvider::openai,
                                                          u"m"_s,
                                                          10,
                                                          5,
                                                          0.01,
                                                          u"t"_s,
                                                          {}}));
        auto* page = qobject_cast<UsageSettingsView*>(openSettings(PreferencesCategory::usage));
        QVERIFY(page);
        QTRY_VERIFY(page->panel()->resetButton()->isEnabled());
        QTest::mouseClick(page->panel()->resetButton(), Qt::LeftButton);
    } else {
        // The one preset that a confirmed deletion would remove.
        state.customPresetsProvider().add(u"Keep me"_s, u"x"_s, std::nullopt, ModelTier::light);
        auto* page =
            qobject_cast<TransformsSettingsView*>(openSettings(PreferencesCategory::transforms));
        QVERIFY(page);
        QTRY_COMPARE(page->tiles().size(), 1);
        QTest::mouseClick(page->tiles().first()->deleteButton(), Qt::LeftButton);
    }
    auto* confirm = waitShown<ConfirmDialog>();
    QVERIFY(confirm);
    // The safe answer has the focus and is the default; the Enter goes where the keyboard's
    // would, to the focused control.
    QPushButton* cancel = confirm->findChild<QPushButton*>(u"cancel"_s);
    // The dialog's focus child is what takes the keys once the window manager activates it
    // (the offscreen platform may not activate it at all).
    QTRY_COMPARE(confirm->focusWidget(), cancel);
    // The focus decides where Enter goes inside the dialog; the default button decides when no
    // button has the focus. Both have to be Cancel, and the second half of the test relies on this
    // one.
    QCOMPARE(confirm->defaultButton(), cancel);
    QTest::keyClick(confirm->focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!shownWindow<ConfirmDialog>());
    // Time for a wrongly confirmed deletion to reach the state before it is counted.
    QTest::qWait(100);
    if (usage)
        QCOMPARE(usageEvents(), 1);
    else
        QCOMPARE(state.customPresetsProvider().value().size(), 1);

    // Enter sent to the dialog itself, the focus on nothing in it, is Cancel too.
    if (usage) {
        // The event survived the first round, so the reset button is available for a second
        // dialog.
        auto* page = qobject_cast<UsageSettingsView*>(openSettings(PreferencesCategory::usage));
        QTRY_VERIFY(page->panel()->resetButton()->isEnabled());
        QTest::mouseClick(page->panel()->resetButton(), Qt::LeftButton);
    } else {
        auto* page =
            qobject_cast<TransformsSettingsView*>(openSettings(PreferencesCategory::transforms));
        // The first round has shown that the preset is still there, so the list has a first tile.
        QTest::mouseClick(page->tiles().first()->deleteButton(), Qt::LeftButton);
    }
    confirm = waitShown<ConfirmDialog>();
    QVERIFY(confirm);
    // The keypad's Enter is a different key from Return. Sent to the dialog itself, it goes
    // through QDialog's own handling, which clicks the default button.
    QTest::keyClick(confirm, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_VERIFY(!shownWindow<ConfirmDialog>());
    QTest::qWait(100);
    if (usage)
        QCOMPARE(usageEvents(), 1);
    else
        QCOMPARE(state.customPresetsProvider().value().size(), 1);
}

QTEST_MAIN(TestFirstUse)
#include "tst_first_use.moc"
