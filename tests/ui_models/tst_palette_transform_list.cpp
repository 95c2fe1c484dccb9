// SPDX-License-Identifier: MIT
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/ordered_set_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_list_holders.h"
#include "app/ui/models/ai_badge.h"
#include "app/ui/models/palette_transform_list.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The transform returns its input unchanged, since the tests that use it look at positions and
// counts and never at converted text.
TransformDefinition plain(const QString& id)
{
    return TransformDefinition::instant(id, id, {}, TransformCategory::formatting, {},
                                        [](const QString& s) { return s; });
}

// The ids run t0, t1, t2 and so on, so they are unique within one list.
QList<TransformDefinition> plainList(qsizetype count)
{
    QList<TransformDefinition> list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(plain(u"t"_s + QString::number(i)));
    return list;
}

// The entries in a short form: "H:Pinned", "3*" (index 3 in the pinned section), "5".
QStringList shape(const PaletteTransformList& list)
{
    // Headers and rows are flattened in display order, which lets a test check the order of
    // sections and the numbering of rows with one list comparison.
    QStringList result;
    for (const PaletteEntry& entry : list.entries()) {
        if (entry.isHeader())
            result.append(u"H:"_s + entry.header);
        else
            result.append(QString::number(entry.index) + (entry.inPinnedSection ? u"*"_s : u""_s));
    }
    return result;
}

} // namespace

// The palette list over the real shared holders in a temporary preferences file.
class TestPaletteTransformList : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pinnedSectionSitsAboveTheWholeList();
    void searchingHidesThePinnedSection();
    void aVanishedPinnedTransformLeavesNoSection();
    void queryWithoutMatchesShowsTheEmptyText();
    void rowsShowNamePinMarkBadgeAndCategory();
    void offsetsCountHeadersAndRows_data();
    void offsetsCountHeadersAndRows();
    void scrollTargetKeepsTheSelectedRowInView_data();
    void scrollTargetKeepsTheSelectedRowInView();
    void scrollsOnlyWhenSelectionOrSectionChanges_data();
    void scrollsOnlyWhenSelectionOrSectionChanges();
    void tappingARowSelectsItsIndex();

private:
    // Reads the provider's value at the moment of the call, so a test has to toggle pins or set
    // the query before calling it. A list built earlier is not expected to follow later changes.
    PaletteTransformList fromState(qsizetype selectedIndex = 0,
                                   PaletteTransformList::SelectCallback onSelect = {});

    // Members are destroyed in reverse order of declaration, so the state goes before the store it
    // points to, and the store before the directory that holds its file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferencesStore> m_store;
    std::unique_ptr<StateContainer> m_state;
};

// Qt Test runs this before each test function and each data row, so pins and queries set by one
// test cannot reach the next.
void TestPaletteTransformList::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<PreferencesStore>(m_dir->filePath(u"prefs.conf"_s));
    m_state = std::make_unique<StateContainer>();
    // Passes a plain pointer while m_store keeps ownership, so the store has to outlive the state.
    // The overrides are set here, before a test reads its first provider.
    m_state->overridePreferencesStore(m_store.get());
    m_state->overrideDatabaseDirectory(m_dir->filePath(u"data"_s));
    m_state->overrideLocale(QLocale(u"en_US"_s));
}

void TestPaletteTransformList::cleanup()
{
    // Same order as the members would be destroyed in: first the state that uses the store, then
    // the store, and last the directory, whose removal deletes the files.
    m_state.reset();
    m_store.reset();
    m_dir.reset();
}

PaletteTransformList
TestPaletteTransformList::fromState(qsizetype selectedIndex,
                                    PaletteTransformList::SelectCallback onSelect)
{
    const PaletteTransforms& palette = m_state->paletteTransformsProvider().value();
    return PaletteTransformList(palette.transforms, palette.pinnedCount, selectedIndex,
                                std::move(onSelect));
}

void TestPaletteTransformList::pinnedSectionSitsAboveTheWholeList()
{
    // Lower is pinned before upper on purpose, so the order of pinning differs from the order the
    // list is expected to show.
    m_state->pinnedTransformsProvider().toggle(u"case.lower"_s);
    m_state->pinnedTransformsProvider().toggle(u"case.upper"_s);
    const PaletteTransformList list = fromState();
    const qsizetype all = m_state->allTransformsProvider().value().size();

    QCOMPARE(list.pinnedCount(), 2);
    // Pinned transforms are copied to the front and not moved, so with N transforms in the
    // catalogue the list holds N + 2.
    QCOMPARE(list.transforms().size(), all + 2);
    const QStringList entries = shape(list);
    // The two headers are entries as well: N + 2 rows plus "Pinned" and "All transforms" makes N +
    // 4.
    QCOMPARE(entries.size(), all + 4);
    QCOMPARE(entries.mid(0, 4),
             (QStringList{u"H:Pinned"_s, u"0*"_s, u"1*"_s, u"H:All transforms"_s}));
    // Headers take no index, so numbering continues from the pinned rows: entry 4 is index 2, and
    // the last entry is index N + 1.
    QCOMPARE(entries.at(4), u"2"_s);
    QCOMPARE(entries.last(), QString::number(all + 1));
    // Catalogue order, not the order of pinning.
    QCOMPARE(list.transforms().at(0).id, u"case.upper"_s);
    QCOMPARE(list.transforms().at(1).id, u"case.lower"_s);
    // Both pinned transforms are listed again in the whole list.
    QCOMPARE(list.transforms().at(2).id, u"case.upper"_s);
    // The entry keeps its header as "Pinned"; the capitals are applied when the text is asked for.
    QCOMPARE(PaletteTransformList::headerText(list.entries().first()), u"PINNED"_s);
    QCOMPARE(PaletteTransformList::headerText(list.entries().at(3)), u"ALL TRANSFORMS"_s);
}

void TestPaletteTransformList::searchingHidesThePinnedSection()
{
    // The pinned transform also matches the query, so an empty pinned section here comes from
    // searching and not from a lack of matches.
    m_state->pinnedTransformsProvider().toggle(u"case.upper"_s);
    m_state->searchQueryProvider().replace(u"case"_s);
    const PaletteTransformList list = fromState();
    QCOMPARE(list.pinnedCount(), 0);
    QVERIFY(!list.transforms().isEmpty());
    for (const PaletteEntry& entry : list.entries()) {
        QVERIFY(!entry.isHeader());
        QVERIFY(!entry.inPinnedSection);
    }
    // With no headers there is exactly one entry per transform.
    QCOMPARE(list.entries().size(), list.transforms().size());
}

void TestPaletteTransformList::aVanishedPinnedTransformLeavesNoSection()
{
    // No transform has this id, yet it is stored as pinned. The count has to come from the
    // transforms found, otherwise an empty section with its header would appear.
    m_state->pinnedTransformsProvider().toggle(u"custom.preset.gone"_s);
    const PaletteTransformList list = fromState();
    QCOMPARE(list.pinnedCount(), 0);
    QVERIFY(!list.entries().first().isHeader());
    // One row of 56 lies above index 1 and no header, which confirms that the offsets also ignore
    // the vanished pin.
    QCOMPARE(list.offsetForIndex(1), 56.0);
}

void TestPaletteTransformList::queryWithoutMatchesShowsTheEmptyText()
{
    QVERIFY(!fromState().emptyText());
    m_state->searchQueryProvider().replace(u"zzqqxx no such transform"_s);
    const PaletteTransformList list = fromState();
    QVERIFY(list.entries().isEmpty());
    QCOMPARE(list.emptyText(), u"No matching transforms"_s);
    // Index 0 is selected but there is no row to bring into view, so no target is returned.
    QCOMPARE(list.scrollTarget(0, 300), std::nullopt);
}

void TestPaletteTransformList::rowsShowNamePinMarkBadgeAndCategory()
{
    m_state->pinnedTransformsProvider().toggle(u"tone.formal"_s);
    const PaletteTransformList list = fromState(0);
    // Entry 0 is the "Pinned" header, which makes entry 1 the pinned row with index 0, the
    // selected one.
    const PaletteEntry pinnedEntry = list.entries().at(1);
    const PaletteTransformList::Row pinnedRow = list.row(pinnedEntry);
    const TransformDefinition& formal = list.transforms().first();
    QCOMPARE(formal.id, u"tone.formal"_s);
    QCOMPARE(pinnedRow.name, formal.name);
    QCOMPARE(pinnedRow.description, formal.description);
    QVERIFY(pinnedRow.pinMark);
    QVERIFY(pinnedRow.aiBadge);
    QCOMPARE(pinnedRow.categoryLabel, u"Tone & Style"_s);
    QVERIFY(pinnedRow.selected);
    QCOMPARE(pinnedRow.nameWeight, 600);

    // The same transform in the whole list: no pin mark, not the selected row.
    qsizetype second = -1;
    // Starts at 1 to step over the pinned copy at index 0, which has the same id. If nothing is
    // found, second stays -1 and the check below stops the test before it is used as an index.
    for (qsizetype i = 1; i < list.transforms().size(); ++i) {
        if (list.transforms().at(i).id == formal.id)
            second = i;
    }
    QVERIFY(second > 0);
    // Builds the entry by hand; false says it is outside the pinned section. Selection goes by
    // index and not by id, so this copy is not selected although it is the same transform.
    const PaletteTransformList::Row again = list.row(PaletteEntry::makeRow(second, false));
    QVERIFY(!again.pinMark);
    QVERIFY(!again.selected);
    QCOMPARE(again.nameWeight, 400);

    // With one pin the entries are header, pinned row, header, so entry 3 is the first row of the
    // whole list.
    const PaletteTransformList::Row upper = list.row(list.entries().at(3));
    QCOMPARE(upper.name, u"UPPERCASE"_s);
    QVERIFY(!upper.aiBadge);
    QCOMPARE(upper.categoryLabel, u"Case Conversion"_s);
    QCOMPARE(AiBadge::tooltip(), u"AI-powered — uses your API key"_s);
}

// The expected numbers follow from rows 56 high and headers 30 high. An index in the pinned
// section has one header above it, a later one has two, and without pins there are none.
void TestPaletteTransformList::offsetsCountHeadersAndRows_data()
{
    QTest::addColumn<qsizetype>("pinnedCount");
    QTest::addColumn<qsizetype>("index");
    QTest::addColumn<double>("offset");
    // Three rows above and no header: 3 * 56 = 168.
    QTest::newRow("without pins rows stack from the top") << qsizetype(0) << qsizetype(3) << 168.0;
    // One header and one row above: 30 + 56 = 86.
    QTest::newRow("a pinned row sits below the first header")
        << qsizetype(2) << qsizetype(1) << 86.0;
    // Two pinned rows and both headers above: 2 * 56 + 2 * 30 = 172. Index 3 then adds one more
    // row, giving 228.
    QTest::newRow("the first row of the whole list sits below both headers")
        << qsizetype(2) << qsizetype(2) << 172.0;
    QTest::newRow("index 3 with two pins") << qsizetype(2) << qsizetype(3) << 228.0;
}

void TestPaletteTransformList::offsetsCountHeadersAndRows()
{
    QFETCH(qsizetype, pinnedCount);
    QFETCH(qsizetype, index);
    QFETCH(double, offset);
    const PaletteTransformList list(plainList(8), pinnedCount, 0, {});
    QCOMPARE(list.offsetForIndex(index), offset);
}

void TestPaletteTransformList::scrollTargetKeepsTheSelectedRowInView_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<qsizetype>("pinnedCount");
    QTest::addColumn<qsizetype>("selected");
    QTest::addColumn<double>("viewOffset");
    QTest::addColumn<double>("viewportHeight");
    QTest::addColumn<std::optional<double>>("target");
    // Row 1 spans 56 to 112, inside the view from 0 to 200, so the target is empty.
    QTest::newRow("a visible row needs no scroll")
        << qsizetype(10) << qsizetype(0) << qsizetype(1) << 0.0 << 200.0 << std::optional<double>();
    // The top of row 2 is at 2 * 56 = 112, above the view that starts at 200, so the view moves to
    // 112.
    QTest::newRow("a row above the view scrolls to its top")
        << qsizetype(10) << qsizetype(0) << qsizetype(2) << 200.0 << 200.0
        << std::optional<double>(112.0);
    // Index 3 with two pins starts at 228 and ends at 284. Putting its bottom on the edge of a
    // view 200 high gives 284 - 200 = 84.
    QTest::newRow("a row below the view brings its bottom to the bottom edge")
        << qsizetype(10) << qsizetype(2) << qsizetype(3) << 0.0 << 200.0
        << std::optional<double>(84.0);
    // Index 9 does not exist in three rows. The content is 3 * 56 = 168 high, so the furthest
    // offset for a view of 100 is 68.
    QTest::newRow("a selection past a shortened list scrolls no further than the end")
        << qsizetype(3) << qsizetype(0) << qsizetype(9) << 0.0 << 100.0
        << std::optional<double>(68.0);
}

void TestPaletteTransformList::scrollTargetKeepsTheSelectedRowInView()
{
    QFETCH(qsizetype, count);
    QFETCH(qsizetype, pinnedCount);
    QFETCH(qsizetype, selected);
    QFETCH(double, viewOffset);
    QFETCH(double, viewportHeight);
    QFETCH(std::optional<double>, target);
    const PaletteTransformList list(plainList(count), pinnedCount, selected, {});
    QCOMPARE(list.scrollTarget(viewOffset, viewportHeight), target);
}

void TestPaletteTransformList::scrollsOnlyWhenSelectionOrSectionChanges_data()
{
    QTest::addColumn<qsizetype>("pinnedBefore");
    QTest::addColumn<qsizetype>("selectedBefore");
    QTest::addColumn<qsizetype>("pinnedAfter");
    QTest::addColumn<qsizetype>("selectedAfter");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("a moved selection scrolls")
        << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(1) << true;
    // The selected index stays 0, but the new section shifts the rows down and index 0 now means
    // the pinned copy, so the change in pinned count alone has to scroll.
    QTest::newRow("a pinned section that appears scrolls")
        << qsizetype(0) << qsizetype(0) << qsizetype(1) << qsizetype(0) << true;
    QTest::newRow("a rebuild with the same selection and section does not scroll")
        << qsizetype(1) << qsizetype(2) << qsizetype(1) << qsizetype(2) << false;
}

void TestPaletteTransformList::scrollsOnlyWhenSelectionOrSectionChanges()
{
    QFETCH(qsizetype, pinnedBefore);
    QFETCH(qsizetype, selectedBefore);
    QFETCH(qsizetype, pinnedAfter);
    QFETCH(qsizetype, selectedAfter);
    QFETCH(bool, scrolls);
    const PaletteTransformList before(plainList(5), pinnedBefore, selectedBefore, {});
    const PaletteTransformList after(plainList(5), pinnedAfter, selectedAfter, {});
    // The newer list is asked and receives the one it replaces.
    QCOMPARE(after.scrollsAfter(before), scrolls);
}

void TestPaletteTransformList::tappingARowSelectsItsIndex()
{
    QList<qsizetype> selected;
    // The pinned count of 1 covers the first of the four transforms, so the whole-list section
    // starts at index 1.
    const PaletteTransformList list(plainList(4), 1, 0,
                                    [&selected](qsizetype index) { selected.append(index); });
    // Entries: Pinned, 0*, All transforms, 1, 2, 3.
    list.tap(0);
    // tap takes a position among the entries and reports the transform index behind it: 1 gives 0,
    // 3 gives 1 and 5 gives 3. Positions 0 and 2 are headers and 6 is past the end, so those
    // report nothing.
    list.tap(1);
    list.tap(2);
    list.tap(3);
    list.tap(5);
    list.tap(6);
    QCOMPARE(selected, (QList<qsizetype>{0, 1, 3}));
}

QTEST_GUILESS_MAIN(TestPaletteTransformList)
#include "tst_palette_transform_list.moc"
