// SPDX-License-Identifier: MIT
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/state_container.h"
#include "app/ui/shell/theme_switcher.h"
#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"
#include "halvark_theme/desktop_color_scheme.h"
#include "tests/support/await_future.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Checks that the colour scheme offered by the desktop portal is read, followed and applied to the
// theme. A fake portal on its own named bus connection answers reads and sends change signals;
// each test that uses one sets its fields and starts it before the code under test asks. Answers
// and signals travel through the event loop, so the tests wait on spies or retry. The earlier
// tests drive DesktopColorScheme alone, the last two a ThemeSwitcher over preferences in a
// temporary directory. The connection name is shared, so only one fake portal should live at a
// time.
const QString kBusName = u"fake-portal"_s;

QString service()
{
    return QString::fromLatin1(DesktopColorScheme::kService);
}
QString path()
{
    return QString::fromLatin1(DesktopColorScheme::kPath);
}

} // namespace

// The Settings interface of an XDG desktop portal, served on its own connection to the
// test's private session bus, as xdg-desktop-portal serves it.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint colorScheme = 0;
    // Portals before version 2 have no ReadOne.
    bool hasReadOne = true;

    FakePortal()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kBusName))
    {
    }
    ~FakePortal() override { stop(); }

    bool start()
    {
        // The object is registered before the name is claimed, so whoever sees the service appear
        // finds the object already there. The first step that fails ends the chain.
        return m_bus.isConnected() &&
               m_bus.registerObject(path(), this, QDBusConnection::ExportAllSlots) &&
               m_bus.registerService(service());
    }

    void stop()
    {
        // Covers a portal whose connection never came up: there is nothing to take back.
        if (!m_bus.isConnected())
            return;
        m_bus.unregisterService(service());
        m_bus.unregisterObject(path());
        // This only gives up the connection's name. The connection itself stays open until m_bus,
        // which still refers to it, is destroyed.
        QDBusConnection::disconnectFromBus(kBusName);
    }

    // The desktop's setting changes: the portal says so to everyone listening.
    void change(const QString& nameSpace, const QString& key, uint value)
    {
        if (nameSpace == QLatin1String(DesktopColorScheme::kNamespace))
            colorScheme = value;
        // The stored value is updated before the signal is built, so a read made in response to it
        // already gets the new scheme.
        QDBusMessage signal = QDBusMessage::createSignal(
            path(), QString::fromLatin1(DesktopColorScheme::kInterface), u"SettingChanged"_s);
        // The signal's third argument is a D-Bus variant; a bare uint would give the message a
        // different signature.
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

public slots:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key)
    {
        if (!hasReadOne) {
            // Once an error reply is sent, the slot's return value is ignored, so the empty
            // variant below never reaches the caller.
            sendErrorReply(QDBusError::UnknownMethod, u"No such method ReadOne"_s);
            return {};
        }
        if (!known(nameSpace, key))
            return {};
        return QDBusVariant(colorScheme);
    }

    // The old form answers the value wrapped in one more variant.
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        if (!known(nameSpace, key))
            return {};
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }

private:
    // More than a check: on false it has already sent the error reply, so callers must simply
    // return. It relies on the D-Bus call context and so belongs only inside a slot called over
    // the bus.
    bool known(const QString& nameSpace, const QString& key)
    {
        if (nameSpace == QLatin1String(DesktopColorScheme::kNamespace) &&
            key == QLatin1String(DesktopColorScheme::kKey))
            return true;
        sendErrorReply(u"org.freedesktop.portal.Error.NotFound"_s,
                       u"Requested setting not found"_s);
        return false;
    }

    QDBusConnection m_bus;
};

// Lets the enum travel in a QVariant, which the data table's columns and QFETCH need.
Q_DECLARE_METATYPE(DesktopColorScheme::Preference)

// The desktop's colour scheme through the XDG Settings portal, on a private session bus
// (the test runs inside dbus-run-session) with a fake portal the test starts and ends.
class TestDesktopColorScheme : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void thePortalsValueIsThePreference_data();
    void thePortalsValueIsThePreference();
    void changesAreFollowedWhileRunning();
    void anOlderPortalIsReadThroughRead();
    void withoutAPortalThereIsNoPreference();
    void systemModeFollowsTheDesktopWithAFade();
    void aChosenThemeIgnoresTheDesktop();
};

void TestDesktopColorScheme::initTestCase()
{
    // A failure here keeps QtTest from running the other test functions, which would otherwise
    // fail one by one for the same reason.
    if (!QDBusConnection::sessionBus().isConnected())
        QFAIL("no session bus: the test runs under dbus-run-session");
}

void TestDesktopColorScheme::thePortalsValueIsThePreference_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<DesktopColorScheme::Preference>("preference");
    // The u suffix matters: the column is declared as uint, and a plain 1 would be an int, which
    // the table rejects.
    QTest::newRow("1 prefers dark") << 1u << DesktopColorScheme::Preference::dark;
    QTest::newRow("2 prefers light") << 2u << DesktopColorScheme::Preference::light;
    QTest::newRow("0 has no preference") << 0u << DesktopColorScheme::Preference::none;
    QTest::newRow("an unknown value counts as none") << 7u << DesktopColorScheme::Preference::none;
}

void TestDesktopColorScheme::thePortalsValueIsThePreference()
{
    QFETCH(uint, value);
    QFETCH(DesktopColorScheme::Preference, preference);
    FakePortal portal;
    portal.colorScheme = value;
    // The portal must own its name before scheme.start() asks, or the test would see a desktop
    // without a portal.
    QVERIFY(portal.start());
    DesktopColorScheme scheme;
    QSignalSpy answered(&scheme, &DesktopColorScheme::answered);
    scheme.start();
    // wait() sees only signals that arrive after it is called, so the answer has to come through
    // the event loop, not from inside start().
    QVERIFY(answered.wait());
    QCOMPARE(scheme.preference(), preference);
}

void TestDesktopColorScheme::changesAreFollowedWhileRunning()
{
    FakePortal portal;
    portal.colorScheme = 2;
    QVERIFY(portal.start());
    DesktopColorScheme scheme;
    scheme.start();
    QTRY_VERIFY(scheme.hasAnswered());
    // The optional has three states: false for light, true for dark, and empty for no preference.
    QCOMPARE(scheme.prefersDark(), std::optional(false));

    // Attached after the first answer, so it counts only the changes made while running.
    QSignalSpy changed(&scheme, &DesktopColorScheme::changed);
    portal.change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 1);
    QVERIFY(changed.wait());
    QCOMPARE(scheme.prefersDark(), std::optional(true));
    // Other settings are not ours.
    portal.change(u"org.freedesktop.appearance"_s, u"accent-color"_s, 2);
    // The two foreign signals each differ in one part, the key above and the namespace here. Both
    // carry 2, so accepting either as the colour scheme would turn dark into light and raise the
    // count.
    portal.change(u"org.gnome.desktop.interface"_s, u"color-scheme"_s, 2);
    // Nothing should happen, so there is no signal to wait for; the pause gives the messages time
    // to arrive.
    QTest::qWait(100);
    QCOMPARE(changed.count(), 1);
    portal.change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 0);
    QVERIFY(changed.wait());
    QCOMPARE(scheme.prefersDark(), std::nullopt);
}

void TestDesktopColorScheme::anOlderPortalIsReadThroughRead()
{
    FakePortal portal;
    portal.hasReadOne = false;
    // Dark is a telling value here: if the doubly wrapped reply of Read were not unpacked, the
    // result could not pass for a plain "none".
    portal.colorScheme = 1;
    QVERIFY(portal.start());
    DesktopColorScheme scheme;
    scheme.start();
    QTRY_VERIFY(scheme.hasAnswered());
    QCOMPARE(scheme.preference(), DesktopColorScheme::Preference::dark);
}

void TestDesktopColorScheme::withoutAPortalThereIsNoPreference()
{
    // Nobody owns the portal's name on this bus.
    DesktopColorScheme scheme;
    QSignalSpy answered(&scheme, &DesktopColorScheme::answered);
    scheme.start();
    // A portal that cannot be reached still has to produce an answer, so callers are not left
    // waiting.
    QVERIFY(answered.wait());
    QCOMPARE(scheme.prefersDark(), std::nullopt);

    // No bus at all.
    DesktopColorScheme unconnected(QDBusConnection(u"nothing"_s));
    QSignalSpy alone(&unconnected, &DesktopColorScheme::answered);
    unconnected.start();
    // Checked without waiting: with no bus to ask, the answer has to come from within start().
    QCOMPARE(alone.count(), 1);
    QCOMPARE(unconnected.prefersDark(), std::nullopt);
}

void TestDesktopColorScheme::systemModeFollowsTheDesktopWithAFade()
{
    // Destruction runs in reverse order, so the state goes before the store it points to, and the
    // store before its directory.
    QTemporaryDir home;
    PreferencesStore store(home.filePath(u"prefs.conf"_s));
    StateContainer state;
    state.overridePreferencesStore(&store);
    FakePortal portal;
    portal.colorScheme = 2;
    QVERIFY(portal.start());

    ThemeSwitcher switcher(state.appSettingsProvider(), *qApp);
    switcher.start();
    QWidget window;
    // Has the style draw the background, whose colour the pixel checks below read back.
    window.setAttribute(Qt::WA_StyledBackground);
    window.setProperty("themeRole", u"palettePanel"_s);
    window.resize(200, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(switcher.desktop().hasAnswered());
    QCOMPARE(switcher.shownBrightness(), Brightness::light);
    const QColor light = CurrentTheme::get().scheme.surface;
    // The point (100, 60) is the middle of the 200 by 120 window, away from any border. Comparing
    // names reduces both colours to "#rrggbb".
    QCOMPARE(window.grab().toImage().pixelColor(100, 60).name(), light.name());

    // The desktop turns dark: the window follows, fading from the old look.
    portal.change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 1);
    QTRY_COMPARE(switcher.shownBrightness(), Brightness::dark);
    // Looked up right after the switch, because the cover exists only while the fade runs.
    QWidget* cover = window.findChild<QWidget*>(u"themeCrossFade"_s);
    QVERIFY(cover);
    QVERIFY(cover->isVisible());
    QCOMPARE(cover->geometry(), window.rect());
    // The cover is a child of the window and would show up in the grab, so the dark pixel is read
    // only after it has gone.
    QTRY_VERIFY(!window.findChild<QWidget*>(u"themeCrossFade"_s));
    const QColor dark = CurrentTheme::get().scheme.surface;
    // Without this, two schemes sharing a surface colour would let the pixel checks pass with no
    // visible change.
    QVERIFY(dark != light);
    QCOMPARE(window.grab().toImage().pixelColor(100, 60).name(), dark.name());

    // No preference any more: the desktop's palette from the start decides (light here).
    portal.change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 0);
    QTRY_COMPARE(switcher.shownBrightness(), Brightness::light);
}

void TestDesktopColorScheme::aChosenThemeIgnoresTheDesktop()
{
    QTemporaryDir home;
    PreferencesStore store(home.filePath(u"prefs.conf"_s));
    StateContainer state;
    state.overridePreferencesStore(&store);
    // Stored before the switcher is built, so its first showing is already light although the
    // portal says dark.
    awaitFuture(state.appSettingsProvider().setThemeMode(ThemeMode::light));
    FakePortal portal;
    portal.colorScheme = 1;
    QVERIFY(portal.start());
    ThemeSwitcher switcher(state.appSettingsProvider(), *qApp);
    // Attached before start(), so the initial showing is included in the count checked below.
    QSignalSpy changed(&switcher, &ThemeSwitcher::themeChanged);
    switcher.start();
    QTRY_VERIFY(switcher.desktop().hasAnswered());
    QCOMPARE(switcher.shownBrightness(), Brightness::light);
    // Light and then dark again: the desktop ends on the opposite of the chosen theme, so
    // following it would show in both the brightness and the count.
    portal.change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 2);
    portal.change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 1);
    QTest::qWait(100);
    QCOMPARE(switcher.shownBrightness(), Brightness::light);
    QCOMPARE(changed.count(), 1); // the first showing only
    // Back to "system": the desktop's dark preference applies at once.
    awaitFuture(state.appSettingsProvider().setThemeMode(ThemeMode::system));
    // Compared without retrying: no new portal signal is sent, so the switcher must still know the
    // desktop's value from the time it was ignoring it.
    QCOMPARE(switcher.shownBrightness(), Brightness::dark);
}

// Supplies main() with the QApplication that the widgets and qApp need. The moc include after it
// is required because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestDesktopColorScheme)
#include "tst_desktop_color_scheme.moc"
