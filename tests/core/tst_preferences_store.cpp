// SPDX-License-Identifier: MIT
#include "app/core/settings/preferences_store.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Exercises the preferences store against real files: values go in through one store, and a second
// store, QSettings or stat() checks what reached the disk. A set() changes the memory copy at once
// and returns a future for the write, so the tests look at the two separately. Damaged files, a
// path that cannot be written and a process killed while writing cover the failure cases. All
// tests share one temporary directory and stay apart by using different file names.
class TestPreferencesStore : public QObject {
    Q_OBJECT

private slots:
    void roundTripsEveryType();
    void keepsEmptyListsApartFromAbsentOnes();
    void defaultsOnlyTheBadValues_data();
    void defaultsOnlyTheBadValues();
    void writesArePrivateAndInOrder();
    void followsXdgConfigHome();
    void reportsAFailedWrite();
    void survivesAKillDuringABurst();

private:
    QTemporaryDir m_dir;
};

void TestPreferencesStore::roundTripsEveryType()
{
    const QString path = m_dir.filePath(u"types.conf"_s);
    {
        // The futures of the set() calls below are dropped, so the second store can see the values
        // only if the pending writes are finished by the time this one is destroyed at the end of
        // the block.
        PreferencesStore store(path);
        QCOMPARE(store.value(prefs::palettePreviewHeight), 160.0); // defaults when absent
        store.set(prefs::autoPasteEnabled, false);
        store.set(prefs::themeMode, qint64(2));
        store.set(prefs::paletteWindowWidth, 612.25);
        // The last entry holds a comma and quotes, which have a meaning of their own in INI files:
        // an unescaped comma would split it into two entries.
        store.set(prefs::translationLanguages, QStringList{u"de"_s, u"zh-Hant"_s, u"a, \"b\""_s});
        store.set(prefs::customPresets, std::optional<QString>(u"[{\"id\":\"@x, y\"}]"_s));
        // This value does not fit in 32 bits, so a narrowing step on the way to disk or back would
        // change it.
        store.set(prefs::lastUpdateCheckAt, std::optional<qint64>(1765700000000));
        // The memory copy changes at once.
        QCOMPARE(store.value(prefs::themeMode), 2);
    }
    const PreferencesStore reopened(path);
    QCOMPARE(reopened.value(prefs::autoPasteEnabled), false);
    QCOMPARE(reopened.value(prefs::themeMode), 2);
    QCOMPARE(reopened.value(prefs::paletteWindowWidth), 612.25);
    QCOMPARE(reopened.value(prefs::translationLanguages),
             (QStringList{u"de"_s, u"zh-Hant"_s, u"a, \"b\""_s}));
    QCOMPARE(reopened.value(prefs::customPresets), u"[{\"id\":\"@x, y\"}]"_s);
    QCOMPARE(reopened.value(prefs::lastUpdateCheckAt), 1765700000000);
    // A key that was never set stays out of the file; reading a value does not write its default.
    QVERIFY(!reopened.contains(u"global_hotkey"));
}

void TestPreferencesStore::keepsEmptyListsApartFromAbsentOnes()
{
    const QString path = m_dir.filePath(u"lists.conf"_s);
    {
        PreferencesStore store(path);
        // An empty list is a choice of its own and must be written, so that holdsValid() is true
        // after reopening.
        store.set(prefs::translationLanguages, QStringList{});
        store.set(prefs::modelTierOverride, std::optional<QString>(u"light"_s));
        // Removing a key that was just set must win over the set before it, leaving no entry
        // behind.
        store.remove(prefs::modelTierOverride);
    }
    const PreferencesStore reopened(path);
    QVERIFY(reopened.holdsValid(prefs::translationLanguages));
    QVERIFY(reopened.value(prefs::translationLanguages).isEmpty());
    QVERIFY(!reopened.contains(u"model_tier_override"));
}

void TestPreferencesStore::defaultsOnlyTheBadValues_data()
{
    // Each row is the raw content of a settings file. Every row has the same two good values,
    // vim_mode_enabled and palette_window_height, with something broken around them.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("wrong types") << QByteArray(
        "[General]\nauto_paste_enabled=yes\ntheme_mode=dark\n"
        "palette_window_width=wide\npinned_transform_ids=case.upper\n"
        "vim_mode_enabled=true\npalette_window_height=700\n");
    // The explicit length of 10 is needed because the data starts with a NUL byte, at which a
    // plain C string would end. The last line added below has a key but no value.
    QByteArray garbage("\x00\xff\xfe[[[ ==\n", 10);
    garbage += "[General]\nvim_mode_enabled=true\n\x01\x02 garbage\npalette_window_height=700\n"
               "auto_paste_enabled=";
    QTest::newRow("garbage lines") << garbage;
    // The file stops inside a quoted list, as after an interrupted write.
    QTest::newRow("truncated") << QByteArray(
        "[General]\nvim_mode_enabled=true\npalette_window_height=700\n"
        "pinned_transform_ids=\"[\\\"case.up");
    // QSettings reads an unquoted "a, b" as a list of strings, so both keys come back in a shape
    // that is neither a bool nor the stored form of a list.
    QTest::newRow("hand-edited list into another shape")
        << QByteArray("[General]\nvim_mode_enabled=true\npalette_window_height=700\n"
                      "auto_paste_enabled=a, b\npinned_transform_ids=a, b\n");
}

void TestPreferencesStore::defaultsOnlyTheBadValues()
{
    QFETCH(QByteArray, content);
    // The row's tag becomes the file name, which gives each row a file of its own in the shared
    // directory.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".conf"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    const PreferencesStore store(path);
    // The readable values survive...
    QCOMPARE(store.value(prefs::vimModeEnabled), true);
    QCOMPARE(store.value(prefs::paletteWindowHeight), 700.0);
    // ...and every unreadable one is its default.
    QCOMPARE(store.value(prefs::autoPasteEnabled), true);
    // Only the first row sets theme_mode and palette_window_width; in the others they are absent,
    // which must give the same defaults.
    QCOMPARE(store.value(prefs::themeMode), 0);
    QCOMPARE(store.value(prefs::paletteWindowWidth), 550.0);
    QCOMPARE(store.value(prefs::pinnedTransformIds), QStringList());
}

void TestPreferencesStore::writesArePrivateAndInOrder()
{
    // The "private" directory does not exist yet, so the store has to create it.
    const QString path = m_dir.filePath(u"private/order.conf"_s);
    PreferencesStore store(path);
    QFuture<void> last;
    for (qint64 i = 0; i < 200; ++i)
        last = store.set(prefs::launchAtLoginPromptCount, i);
    // Only the last write is awaited. If an earlier one could land after it, the file might hold a
    // number below 199.
    last.waitForFinished();
    QVERIFY(last.isFinished());
    // A separate QSettings reads the disk rather than the store's memory copy; plain INI values
    // come back as text.
    QCOMPARE(QSettings(path, QSettings::IniFormat).value(u"launch_at_login_prompt_count"_s),
             u"199"_s);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
}

void TestPreferencesStore::followsXdgConfigHome()
{
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"xdg"_s).toUtf8());
    const QString path = PreferencesStore::defaultFilePath();
    // Restored before the comparison, because a failing QCOMPARE returns from the function at once
    // and would leave the changed variable to later tests.
    qputenv("XDG_CONFIG_HOME", old);
    QCOMPARE(path, m_dir.filePath(u"xdg/halvark/quellor-text.conf"_s));
}

void TestPreferencesStore::reportsAFailedWrite()
{
    // A directory where the file should be: the write fails, the memory copy keeps it.
    const QString path = m_dir.filePath(u"blocked.conf"_s);
    QVERIFY(QDir().mkpath(path));
    PreferencesStore store(path);
    QFuture<void> write = store.set(prefs::vimModeEnabled, true);
    try {
        // set() itself does not throw; the error travels in the future and surfaces here.
        write.waitForFinished();
        QFAIL("the write must fail");
    } catch (const PreferencesWriteError& error) {
        QVERIFY(error.message().contains(path));
    }
    QCOMPARE(store.value(prefs::vimModeEnabled), true);
}

void TestPreferencesStore::survivesAKillDuringABurst()
{
    const QString path = m_dir.filePath(u"burst.conf"_s);
    QProcess burst;
    burst.start(QStringLiteral(STATE_BURST_EXECUTABLE), {u"prefs"_s, path});
    QVERIFY(burst.waitForStarted());
    qint64 committed = 0;
    // The helper prints a number for each write it has finished. Waiting for 300 makes sure the
    // kill hits a burst in full flow; silence for ten seconds ends the loop early.
    while (committed < 300 && burst.waitForReadyRead(10000)) {
        for (const QByteArray& line : burst.readAll().split('\n')) {
            if (!line.isEmpty())
                committed = line.toLongLong();
        }
    }
    QVERIFY(committed >= 300);
    burst.kill(); // SIGKILL, in the middle of the next writes
    burst.waitForFinished();

    QSettings check(path, QSettings::IniFormat);
    // QSettings would report FormatError for a file with broken syntax, such as one cut off in the
    // middle of a line.
    QCOMPARE(check.status(), QSettings::NoError);
    const PreferencesStore store(path);
    // The helper may finish another write after the last line read here, so a higher count is
    // fine; a lower one means a reported write was lost.
    QVERIFY(store.value(prefs::launchAtLoginPromptCount) >= committed);
    // Both list entries and the closing characters of the presets must be there, which shows that
    // long values were not cut short.
    QCOMPARE(store.value(prefs::pinnedTransformIds).size(), 2);
    QVERIFY(store.value(prefs::customPresets)->endsWith(u"\"}]"_s));
}

QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "tst_preferences_store.moc"
