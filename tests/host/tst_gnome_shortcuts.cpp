// SPDX-License-Identifier: MIT
// Our hotkeys in GNOME's custom keyboard shortcuts, written through GSettings into a real
// dconf store of the test's own (with_dconf.sh), beside a shortcut of the user's.

#include "app/services/platform/desktop_shortcuts.h"
#include "host/xdg/gnome_shortcuts.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Binds our shortcuts with GnomeShortcuts and reads the outcome back with the separate gsettings
// tool, so that a mistake in our own reading can't hide one in our writing. The accelerator tests
// need only the conversion from a KeyChord. The round trip first stores a shortcut as the user
// would, then binds, binds fewer and unbinds, and checks after the steps that the user's entry is
// still there. initTestCase() skips the run where the settings aren't installed and refuses to go
// on outside a throw-away store.
const QString kSchema = u"org.gnome.settings-daemon.plugins.media-keys"_s;
const QString kUserPath =
    u"/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/"_s;

// The gsettings tool, as the user's own settings panel would write and read.
QString gsettings(const QStringList& arguments)
{
    // A failure comes back as text starting with "<failed: ", so the comparison at the caller
    // shows the tool's own error message. On success the closing line break is trimmed off.
    QProcess process;
    process.start(u"gsettings"_s, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return u"<failed: "_s + QString::fromUtf8(process.readAllStandardError()) + u'>';
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The schema of a single shortcut has no fixed path, so gsettings wants it written as schema:path.
// The answer is in GVariant text form, which is why expected strings carry their own quotes.
QString entryKey(const QString& path, const QString& key)
{
    return gsettings({u"get"_s, kSchema + u".custom-keybinding:"_s + path, key});
}

KeyChord chord(int key, QStringList modifiers)
{
    return KeyChord::create(KeyboardKey::logical(std::uint32_t(key)), std::move(modifiers));
}

} // namespace

class TestGnomeShortcuts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void accelerators_data();
    void accelerators();
    void oursComeAndGoBesideTheUsersOwn();

private:
    QStringList listedPaths() const;
};

void TestGnomeShortcuts::initTestCase()
{
    if (!GnomeShortcuts::available())
        QSKIP("GNOME's keyboard shortcut settings (gnome-settings-daemon) are not installed");
    // The later test overwrites the list of custom shortcuts. Without this check it would do so in
    // the settings of whoever runs it.
    QVERIFY2(qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(u"/tmp/"_s),
             "runs only with a throw-away settings store (with_dconf.sh)");
}

void TestGnomeShortcuts::accelerators_data()
{
    QTest::addColumn<KeyChord>("chord");
    QTest::addColumn<QString>("accelerator");
    QTest::newRow("the default") << chord(Qt::Key_Comma, {u"control"_s, u"shift"_s})
                                 << u"<Control><Shift>comma"_s;
    QTest::newRow("letters unshifted")
        << chord(Qt::Key_U, {u"control"_s, u"alt"_s}) << u"<Control><Alt>u"_s;
    // The modifiers go in as meta, alt and come out as Alt, Super: the order in the accelerator
    // doesn't follow the order in the chord.
    QTest::newRow("Super and a function key")
        << chord(Qt::Key_F5, {u"meta"_s, u"alt"_s}) << u"<Alt><Super>F5"_s;
    QTest::newRow("fn never reaches Linux")
        << chord(Qt::Key_Space, {u"control"_s, u"fn"_s}) << u"<Control>space"_s;
    // A key that can't be named gives an empty accelerator, not one made of the modifiers alone.
    QTest::newRow("a key with no keysym") << chord(Qt::Key_unknown, {u"control"_s}) << QString();
}

void TestGnomeShortcuts::accelerators()
{
    QFETCH(KeyChord, chord);
    QFETCH(QString, accelerator);
    QCOMPARE(gnomeAccelerator(chord), accelerator);
}

// Turns the printed array into paths in their stored order: "['/a/', '/b/']" becomes /a/ and /b/.
// Plain removal of brackets and quotes is enough because the paths here contain none, nor a comma.
QStringList TestGnomeShortcuts::listedPaths() const
{
    QString list = gsettings({u"get"_s, kSchema, u"custom-keybindings"_s});
    // An empty array is printed with its type, as "@as []". Without cutting these four characters
    // it would yield one bogus path instead of none.
    if (list.startsWith(u"@as "_s))
        list = list.mid(4);
    list.remove(u'['), list.remove(u']'), list.remove(u'\'');
    QStringList paths = list.split(u',', Qt::SkipEmptyParts);
    for (QString& path : paths)
        path = path.trimmed();
    return paths;
}

void TestGnomeShortcuts::oursComeAndGoBesideTheUsersOwn()
{
    // The user's own shortcut.
    QCOMPARE(gsettings({u"set"_s, kSchema, u"custom-keybindings"_s, u"['"_s + kUserPath + u"']"_s}),
             QString());
    // "gsettings set" prints nothing when it succeeds, so an empty answer means the value was
    // stored.
    QCOMPARE(gsettings({u"set"_s, kSchema + u".custom-keybinding:"_s + kUserPath, u"binding"_s,
                        u"<Super>F12"_s}),
             QString());

    GnomeShortcuts gnome(u"/opt/Quellor Text/bin/Quellor_Text"_s);
    const KeyChord upper = chord(Qt::Key_U, {u"control"_s, u"alt"_s});
    // An id with characters no settings path may hold.
    const QString oddId = u"custom.a/b c"_s;
    // Two hotkeys go in and three shortcuts come out: the palette's is put first, with
    // Control+Shift+comma as no other chord is given.
    QList<DesktopShortcut> shortcuts =
        desktopShortcutsFor(std::nullopt, {{u"case.upper"_s, upper, true}, {oddId, upper, false}});
    QCOMPARE(shortcuts.size(), 3);
    // bind() returns the error, if there is one, so nullopt means that it worked.
    QCOMPARE(gnome.bind(shortcuts), std::nullopt);

    QStringList paths = listedPaths();
    // One path of the user's and three of ours. The user's stays first, and ours follow in the
    // order of the list that was bound.
    QCOMPARE(paths.size(), 4);
    QCOMPARE(paths.first(), kUserPath);
    QCOMPARE(entryKey(kUserPath, u"binding"_s), u"'<Super>F12'"_s);
    QCOMPARE(entryKey(paths.at(1), u"binding"_s), u"'<Control><Shift>comma'"_s);
    // The program path contains a space, so it is quoted within the command. gsettings prints a
    // string that holds single quotes in double ones, hence the outer pair.
    QCOMPARE(entryKey(paths.at(1), u"command"_s),
             u"\"'/opt/Quellor Text/bin/Quellor_Text' trigger\""_s);
    // The id reaches the command unchanged, slash and space included, since the running program
    // has to find the transform by it.
    QCOMPARE(entryKey(paths.at(3), u"command"_s),
             u"\"'/opt/Quellor Text/bin/Quellor_Text' trigger --transform 'custom.a/b c'\""_s);
    const QList<std::pair<QString, QString>> bound = gnome.bound();
    QCOMPARE(bound.size(), 3);
    QCOMPARE(bound.at(0), (std::pair{u"palette"_s, u"<Control><Shift>comma"_s}));
    // bound() also gives the id back as it was, though no settings path could hold it in that
    // form.
    QCOMPARE(bound.at(2), (std::pair{QString(u"transform-"_s + oddId), u"<Control><Alt>u"_s}));

    // Bound again with one hotkey fewer: the removed one is gone from the desktop, and no
    // entry is left behind under our prefix.
    shortcuts.removeLast();
    QCOMPARE(gnome.bind(shortcuts), std::nullopt);
    QCOMPARE(gnome.bound().size(), 2);
    QCOMPARE(listedPaths().size(), 3);
    // The path comes from the list read before. Its command is empty again, so the entry's own
    // keys were reset and not just dropped from the list.
    QCOMPARE(entryKey(paths.at(3), u"command"_s), u"''"_s);

    QCOMPARE(gnome.unbind(), std::nullopt);
    // Only what we added goes away: the user's path is still listed, and its key below still has
    // its value.
    QCOMPARE(listedPaths(), QStringList{kUserPath});
    QVERIFY(gnome.bound().isEmpty());
    QCOMPARE(entryKey(kUserPath, u"binding"_s), u"'<Super>F12'"_s);
}

QTEST_GUILESS_MAIN(TestGnomeShortcuts)
#include "tst_gnome_shortcuts.moc"
