// SPDX-License-Identifier: MIT
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/providers/ordered_set_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_hotkeys_notifier.h"
#include "app/providers/transform_list_holders.h"
#include "app/services/transform_engine/transform_registry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace Qt::StringLiterals;

// The shared holders over a real preferences file in a temporary directory.
class TestState : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and cleanup after it, so every test starts from
    // an empty directory and no preference leaks from one test to the next.
    void init();
    void cleanup();
    void freshSettingsHaveTheDefaults();
    void translationLanguagesComeOnceFromTheLocale();
    void guardedSettersWriteOnlyChanges();
    void hotkeyAndTierOverrideAreRemovedNotBlanked();
    void customPresets();
    void customPresetsDropOnlyBadElements();
    void presetIdsCountMicroseconds();
    void transformHotkeys();
    void orderedSets();
    void containerNeedsThePreloadedStore();
    void transformLists();

private:
    // Acts as an application restart: the directory stays, while the store and the container are
    // replaced. References taken from the old ones, such as a notifier obtained earlier in a test,
    // dangle after the call and must be fetched again.
    PreferencesStore& reopen();

    // Declared from the longest-lived to the shortest: the container uses the store, and the store
    // writes into the directory. Members are destroyed in reverse order, so the dependants go
    // first.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferencesStore> m_store;
    std::unique_ptr<StateContainer> m_state;
};

void TestState::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    reopen();
}

void TestState::cleanup()
{
    // The container holds a raw pointer to the store, and the store flushes its file on
    // destruction, so the directory has to be the last to go.
    m_state.reset();
    m_store.reset();
    m_dir.reset();
}

PreferencesStore& TestState::reopen()
{
    m_state.reset();
    m_store.reset(); // flushes its writes
    // The path is the same on each call, so the new store reads what the previous one flushed.
    m_store = std::make_unique<PreferencesStore>(m_dir->filePath(u"prefs.conf"_s));
    m_state = std::make_unique<StateContainer>();
    m_state->overridePreferencesStore(m_store.get());
    m_state->overrideDatabaseDirectory(m_dir->filePath(u"data"_s));
    // A fixed locale keeps the results independent of the machine. It also decides the first
    // translation language, which transformLists relies on.
    m_state->overrideLocale(QLocale(u"en_US"_s));
    return *m_store;
}

void TestState::freshSettingsHaveTheDefaults()
{
    const AppSettings s = m_state->appSettingsProvider().value();
    QVERIFY(s.autoPasteEnabled);
    QCOMPARE(s.themeMode, ThemeMode::system);
    QVERIFY(!s.hotkey);
    QVERIFY(!s.hasCompletedOnboarding);
    QCOMPARE(s.launchAtLoginPromptCount, 0);
    QVERIFY(!s.launchAtLoginPromptDismissed);
    QCOMPARE(s.paletteSize, (PaletteSize{550.0, 450.0}));
    QCOMPARE(s.palettePosition, PalettePosition::center);
    QCOMPARE(s.palettePreviewHeight, 160.0);
    QVERIFY(s.autoUpdateCheckEnabled);
    QVERIFY(!s.skippedUpdateVersion);
    QVERIFY(!s.vimModeEnabled);
    QVERIFY(!s.modelTierOverride);
    QVERIFY(m_state->customPresetsProvider().value().isEmpty());
    QVERIFY(m_state->transformHotkeysProvider().value().isEmpty());
    QVERIFY(m_state->pinnedTransformsProvider().value().isEmpty());
    QVERIFY(m_state->expandedGroupsProvider().value().isEmpty());
    QCOMPARE(m_state->appModeProvider().value(), AppMode::fullWindow);
    QCOMPARE(m_state->themeSettingsProvider().value().seedColor, 0xFFA84860u);
}

void TestState::translationLanguagesComeOnceFromTheLocale()
{
    // The notifier is built directly on the store to choose its own locale. This works because the
    // container creates its holders on demand: had the en_US container been asked for its settings
    // first, "en" would already be stored and German would not be seeded.
    QCOMPARE(AppSettingsNotifier(*m_store, QLocale(u"de_DE"_s)).value().translationLanguages,
             QStringList{u"de"_s});
    // Written at once: a later locale does not change it.
    reopen();
    QCOMPARE(AppSettingsNotifier(*m_store, QLocale(u"ja_JP"_s)).value().translationLanguages,
             QStringList{u"de"_s});

    // A stored empty list counts as a choice, unlike a missing key, so the French locale below
    // seeds nothing.
    m_store->set(prefs::translationLanguages, QStringList{});
    reopen();
    QVERIFY(
        AppSettingsNotifier(*m_store, QLocale(u"fr_FR"_s)).value().translationLanguages.isEmpty());

    // Removing the key brings back the first-start state, so the next notifier seeds again. The
    // Chinese locale gives the script-tagged code zh-Hans, not a bare "zh".
    m_store->remove(prefs::translationLanguages);
    QCOMPARE(AppSettingsNotifier(*m_store, QLocale(u"zh_CN"_s)).value().translationLanguages,
             QStringList{u"zh-Hans"_s});
    m_store->remove(prefs::translationLanguages);
    QVERIFY(
        AppSettingsNotifier(*m_store, QLocale(u"sw_KE"_s)).value().translationLanguages.isEmpty());
    // A locale with no matching language still stores its empty result, so the seeding counts as
    // done here too.
    QVERIFY(m_store->holdsValid(prefs::translationLanguages));
}

void TestState::guardedSettersWriteOnlyChanges()
{
    AppSettingsNotifier& settings = m_state->appSettingsProvider();
    QSignalSpy changes(&settings, &StateHolder::changed);
    // The size is raised to the minimum before it is stored: 300 by 200 becomes 420 by 320.
    // Waiting on the returned future lets the store be checked right after.
    settings.setPaletteSize({300, 200}).waitForFinished();
    QCOMPARE(settings.value().paletteSize, (PaletteSize{420, 320}));
    QCOMPARE(m_store->value(prefs::paletteWindowWidth), 420.0);
    QCOMPARE(m_store->value(prefs::paletteWindowHeight), 320.0);
    QCOMPARE(changes.size(), 1);
    // The comparison is made after the limits are applied: 300 by 200 becomes 420 by 320 again,
    // which equals the current value, so nothing is signalled. The three calls after it pass
    // values that are still the defaults.
    settings.setPaletteSize({300, 200});
    settings.setPalettePreviewHeight(160.0);
    settings.setPalettePosition(PalettePosition::center);
    settings.setVimModeEnabled(false);
    QCOMPARE(changes.size(), 1);
    // A setter given the default value leaves the key absent instead of writing the default out.
    QVERIFY(!m_store->contains(u"palette_preview_height"));

    settings.setPalettePosition(PalettePosition::bottomLeft);
    settings.recordLaunchAtLoginPrompt();
    settings.recordLaunchAtLoginPrompt();
    settings.setThemeMode(ThemeMode::dark).waitForFinished();
    // One change from the palette size plus four here: the position, two prompt counts and the
    // theme.
    QCOMPARE(changes.size(), 5);
    // Only the theme write was waited for; the others reach the file through the flush when the
    // old store is destroyed. The settings reference is invalid from here on.
    reopen();
    const AppSettings s = m_state->appSettingsProvider().value();
    QCOMPARE(s.palettePosition, PalettePosition::bottomLeft);
    QCOMPARE(s.launchAtLoginPromptCount, 2);
    QCOMPARE(s.themeMode, ThemeMode::dark);
    QCOMPARE(s.paletteSize, (PaletteSize{420, 320}));
}

void TestState::hotkeyAndTierOverrideAreRemovedNotBlanked()
{
    AppSettingsNotifier& settings = m_state->appSettingsProvider();
    const KeyChord chord =
        KeyChord::create(KeyboardKey::logical(Qt::Key_T), QStringList{u"meta"_s});
    settings.setHotkey(chord);
    settings.setModelTierOverride(ModelTier::light).waitForFinished();
    reopen();
    QCOMPARE(m_state->appSettingsProvider().value().hotkey, chord);
    QCOMPARE(m_state->appSettingsProvider().value().modelTierOverride, ModelTier::light);
    // Fetched through the container again, because the earlier reference belonged to the holder
    // that reopen destroyed.
    m_state->appSettingsProvider().resetHotkey();
    m_state->appSettingsProvider().setModelTierOverride(std::nullopt).waitForFinished();
    // Checks that the key itself is gone: an empty string left behind would also read as no
    // hotkey, but would fail here.
    QVERIFY(!m_store->contains(u"global_hotkey"));
    QVERIFY(!m_store->contains(u"model_tier_override"));

    // Stored text that is not a chord, or a tier name that is not a tier: none.
    m_store->set(prefs::globalHotkey, std::optional<QString>(u"ctrl+shift+,"_s));
    m_store->set(prefs::modelTierOverride, std::optional<QString>(u"turbo"_s));
    // The position is not optional in the settings, so an unknown name falls back to the default,
    // center, where the hotkey and the tier become empty.
    m_store->set(prefs::paletteWindowPosition, std::optional<QString>(u"middle"_s));
    // The values were set underneath the holder, so a new one has to be created to parse them.
    reopen();
    QVERIFY(!m_state->appSettingsProvider().value().hotkey);
    QVERIFY(!m_state->appSettingsProvider().value().modelTierOverride);
    QCOMPARE(m_state->appSettingsProvider().value().palettePosition, PalettePosition::center);
}

void TestState::customPresets()
{
    qint64 now = 1765700000000000;
    // The clock is injected and stands still, which makes the ids predictable and forces the
    // collisions tested below.
    CustomPresetsNotifier presets(*m_store, [&now] { return now; });
    const CustomPreset first =
        presets.add(u"  Legal \n"_s, u"\tMake it legal "_s, std::nullopt, ModelTier::advanced);
    QCOMPARE(first.id, u"custom.preset.1765700000000000"_s);
    QCOMPARE(first.name, u"Legal"_s);
    QCOMPARE(first.instruction, u"Make it legal"_s);
    // The same microsecond: the next numbers.
    QCOMPARE(presets.add(u"B"_s, u"b"_s, u"/x/a.md"_s, ModelTier::light).id,
             u"custom.preset.1765700000000000.2"_s);
    QCOMPARE(presets.add(u"C"_s, u"c"_s, u"/x/a.md"_s, ModelTier::light).id,
             u"custom.preset.1765700000000000.3"_s);
    // Two presets link the same file, and it is listed once.
    QCOMPARE(presets.linkedReferenceFiles(), QStringList{u"/x/a.md"_s});

    // Stored with the members in their own order, not sorted.
    QVERIFY(m_store->value(prefs::customPresets)
                ->startsWith(u"[{\"id\":\"custom.preset.1765700000000000\",\"name\":\"Legal\","
                             u"\"instruction\":\"Make it legal\",\"tier\":\"advanced\"},"
                             u"{\"id\":\"custom.preset.1765700000000000.2\",\"name\":\"B\","
                             u"\"instruction\":\"b\",\"tier\":\"light\",\"referenceFile\":"_s));

    presets.update(first.copyWith(u"Legalese"_s, u"More legal"_s, ModelTier::standard));
    // An id that matches no preset is ignored, not appended: three presets less the one removed
    // next leave the two counted below.
    presets.update(CustomPreset{u"custom.preset.nope"_s, u"N"_s, u"I"_s, ModelTier::light, {}});
    presets.remove(u"custom.preset.1765700000000000.2"_s).waitForFinished();

    // The local notifier was built on the store destroyed here, so the stored result is read
    // through the container's own notifier.
    reopen();
    const QList<CustomPreset> stored = m_state->customPresetsProvider().value();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0].name, u"Legalese"_s);
    QCOMPARE(stored[0].tier, ModelTier::standard);
    QCOMPARE(stored[1].id, u"custom.preset.1765700000000000.3"_s);
}

void TestState::presetIdsCountMicroseconds()
{
    // The real clock: microseconds since the epoch, not milliseconds times a thousand.
    CustomPresetsNotifier presets(*m_store);
    const auto microsecondsNow = [] {
        return qint64(std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count());
    };
    bool finerThanMilliseconds = false;
    // A single stamp can be a multiple of 1000 by chance, so three are taken and one with a finer
    // part is enough.
    for (int i = 0; i < 3; ++i) {
        const qint64 before = microsecondsNow();
        const QString id = presets.add(u"P"_s, u"p"_s, std::nullopt, ModelTier::light).id;
        const qint64 after = microsecondsNow();
        QVERIFY2(id.startsWith(u"custom.preset."_s), qPrintable(id));
        bool ok = false;
        // The prefix "custom.preset." is 14 characters long, and section drops a collision suffix:
        // "custom.preset.1765700000000000.2" gives 1765700000000000.
        const qint64 stamp = id.sliced(14).section(u'.', 0, 0).toLongLong(&ok);
        // The readings on either side bound the stamp, which fixes both its unit and its epoch.
        QVERIFY2(ok && stamp >= before && stamp <= after, qPrintable(id));
        finerThanMilliseconds = finerThanMilliseconds || stamp % 1000 != 0;
        QTest::qWait(2);
    }
    QVERIFY(finerThanMilliseconds);
}

void TestState::customPresetsDropOnlyBadElements()
{
    // The first element has no tier and is still accepted. The second has an empty name and the
    // third is not an object, so both are skipped without losing the first.
    m_store->set(prefs::customPresets,
                 std::optional<QString>(
                     u"[{\"id\":\"custom.preset.1\",\"name\":\"Good\",\"instruction\":\"i\"},"
                     u"{\"id\":\"custom.preset.2\",\"name\":\"\",\"instruction\":\"i\"},"
                     u"42]"_s));
    // Here the whole text is unreadable, not one element, and the result is an empty list instead
    // of an error.
    m_store->set(prefs::transformHotkeys, std::optional<QString>(u"{not json"_s));
    reopen();
    CustomPresetsNotifier& presets = m_state->customPresetsProvider();
    QCOMPARE(presets.value().size(), 1);
    QVERIFY(m_state->transformHotkeysProvider().value().isEmpty());
    // The next change stores only the element that could be read.
    presets.add(u"New"_s, u"n"_s, std::nullopt, ModelTier::standard);
    QVERIFY(!m_store->value(prefs::customPresets)->contains(u"custom.preset.2"_s));
    // The preset that could be read, "Good", plus the one just added.
    QCOMPARE(m_state->customPresetsProvider().value().size(), 2);
}

void TestState::transformHotkeys()
{
    TransformHotkeysNotifier& hotkeys = m_state->transformHotkeysProvider();
    const auto assignment = [](const QString& id, Qt::Key key, bool skip) {
        return TransformHotkey{
            id, KeyChord::create(KeyboardKey::logical(key), QStringList{u"alt"_s}), skip};
    };
    hotkeys.setFor(assignment(u"case.upper"_s, Qt::Key_U, false));
    hotkeys.setFor(assignment(u"case.lower"_s, Qt::Key_L, true));
    // A second assignment for the same transform replaces the first in its place: the size stays 2
    // and case.upper stays at the front, now with the X key.
    hotkeys.setFor(assignment(u"case.upper"_s, Qt::Key_X, true));
    QCOMPARE(hotkeys.value().size(), 2);
    QCOMPARE(hotkeys.value().front().transformId, u"case.upper"_s);
    QCOMPARE(hotkeys.assignmentFor(u"case.upper"_s)->hotKey.key.code, quint32(Qt::Key_X));
    QVERIFY(!hotkeys.assignmentFor(u"case.title"_s));

    QSignalSpy changes(&hotkeys, &StateHolder::changed);
    // Every stored assignment is in the known set, so nothing is dropped and no change is
    // signalled.
    hotkeys.pruneUnknown({u"case.upper"_s, u"case.lower"_s, u"case.title"_s});
    QCOMPARE(changes.size(), 0);
    hotkeys.pruneUnknown({u"case.lower"_s}).waitForFinished();
    QCOMPARE(changes.size(), 1);
    reopen();
    QCOMPARE(m_state->transformHotkeysProvider().value().size(), 1);
    // The entry left is case.lower, whose skip flag was set to true, so the flag survives the
    // round trip.
    QVERIFY(m_state->transformHotkeysProvider().value().front().skipPreview);
}

void TestState::orderedSets()
{
    PinnedTransformsNotifier& pinned = m_state->pinnedTransformsProvider();
    pinned.toggle(u"case.upper"_s);
    pinned.toggle(u"dev.count"_s);
    // The second toggle unpins case.upper and the third pins it again at the end: [upper, count],
    // then [count], then [count, upper]. The order is that of pinning.
    pinned.toggle(u"case.upper"_s);
    pinned.toggle(u"case.upper"_s);
    QCOMPARE(pinned.value(), (QStringList{u"dev.count"_s, u"case.upper"_s}));
    ExpandedGroupsNotifier& groups = m_state->expandedGroupsProvider();
    // The repeated "encoding" is kept once. Toggling "custom" then removes it, which leaves
    // "encoding" alone after the reopen.
    groups.setExpanded({u"encoding"_s, u"custom"_s, u"encoding"_s});
    groups.toggle(u"custom"_s).waitForFinished();
    reopen();
    QCOMPARE(m_state->pinnedTransformsProvider().value(),
             (QStringList{u"dev.count"_s, u"case.upper"_s}));
    QCOMPARE(m_state->expandedGroupsProvider().value(), QStringList{u"encoding"_s});
    m_state->expandedGroupsProvider().collapseAll();
    QVERIFY(m_store->value(prefs::sidebarExpandedGroups).isEmpty());
}

void TestState::containerNeedsThePreloadedStore()
{
    // No override has been given, so asking for the settings has to throw. A silent fallback would
    // let start-up code forget the store unnoticed.
    StateContainer bare;
    try {
        bare.appSettingsProvider();
        QFAIL("reading the settings without the store must fail");
    } catch (const StateError& error) {
        QVERIFY(QByteArray(error.what()).contains("must be overridden at start-up"));
    }
    // Each holder is created once.
    QCOMPARE(&m_state->allTransformsProvider(), &m_state->allTransformsProvider());
    // Addresses are compared, not values: holders share state and signals only if every caller
    // gets the same object.
    QCOMPARE(&m_state->transformRegistryProvider(), &m_state->transformRegistryProvider());
}

void TestState::transformLists()
{
    const auto ids = [](const QList<TransformDefinition>& list) {
        QStringList result;
        for (const TransformDefinition& t : list)
            result.append(t.id);
        return result;
    };
    // Both references stay valid for the whole test, as it never reopens. The holders follow
    // changes to settings, presets, pins and query without being told to refresh.
    AllTransformsHolder& all = m_state->allTransformsProvider();
    PaletteTransformsHolder& palette = m_state->paletteTransformsProvider();
    // en_US seeded English as the one translation language.
    QCOMPARE(ids(all.value()).last(), u"translate.en"_s);
    m_state->appSettingsProvider().setTranslationLanguages({});
    // With no presets and no languages, only the built-in transforms remain. The mid(62) below
    // uses the same number, so a change in the built-in list affects both.
    QCOMPARE(all.value().size(), 62);
    QCOMPARE(palette.value().pinnedCount, 0);
    QCOMPARE(ids(palette.value().transforms), ids(all.value()));

    m_state->customPresetsProvider().add(u"Mine"_s, u"do it"_s, std::nullopt, ModelTier::light);
    // The code "xx" has no transform and is skipped; custom presets come before the translations,
    // so the tail has three entries.
    m_state->appSettingsProvider().setTranslationLanguages({u"de"_s, u"xx"_s, u"ja"_s});
    const QStringList tail = ids(all.value()).mid(62);
    QCOMPARE(tail.size(), 3);
    QVERIFY(tail[0].startsWith(u"custom.preset."_s));
    QCOMPARE(tail.mid(1), (QStringList{u"translate.de"_s, u"translate.ja"_s}));

    // Pins come first, in list order, and stay in their groups too; a stale pin adds nothing.
    m_state->pinnedTransformsProvider().toggle(u"translate.ja"_s);
    m_state->pinnedTransformsProvider().toggle(u"case.lower"_s);
    m_state->pinnedTransformsProvider().toggle(u"custom.preset.deleted"_s);
    QCOMPARE(palette.value().pinnedCount, 2);
    QCOMPARE(ids(palette.value().transforms).first(2),
             (QStringList{u"case.lower"_s, u"translate.ja"_s}));
    // Each of the two valid pins appears twice, once at the top and once in its group, hence the
    // extra 2.
    QCOMPARE(palette.value().transforms.size(), all.value().size() + 2);

    // While a query is set, the palette has no pinned section, even though the match itself is
    // pinned. The reset below restores it for the last check.
    m_state->searchQueryProvider().replace(u"japanese"_s);
    QCOMPARE(palette.value().pinnedCount, 0);
    QCOMPARE(ids(m_state->filteredTransformsProvider().value()), QStringList{u"translate.ja"_s});
    m_state->searchQueryProvider().reset();

    m_state->appSettingsProvider().setTranslationLanguages({u"de"_s});
    QVERIFY(!findTransform(all.value(), u"translate.ja"));
    // The pin for translate.ja is still stored but its transform is gone, so only case.lower
    // counts.
    QCOMPARE(palette.value().pinnedCount, 1);
}

// Runs on a QCoreApplication, so no display is needed; a test that creates widgets could not be
// added here.
QTEST_GUILESS_MAIN(TestState)
#include "tst_state.moc"
