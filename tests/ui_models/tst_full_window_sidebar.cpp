// SPDX-License-Identifier: MIT
#include "app/core/settings/preference_keys.h"
#include "app/core/settings/preferences_store.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/ordered_set_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_list_holders.h"
#include "app/ui/models/full_window_sidebar.h"

#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds a transform whose text function returns its input unchanged, so the row tests depend only
// on ids, categories and list order. The id doubles as the second argument to instant. isAi is set
// from the category here, so an entry in toneStyle agrees with the AI mark its header is expected
// to carry.
TransformDefinition make(const QString& id, TransformCategory category)
{
    TransformDefinition t = TransformDefinition::instant(id, id, u"about "_s + id, category, {},
                                                         [](const QString& s) { return s; });
    t.isAi = transform_category::isAi(category);
    return t;
}

// The two caseConversion entries stand apart, first and last, so a test can tell grouping from
// plain list order: grouped, case.lower follows case.upper; in a search it stays last. The list is
// static and returned by reference, so its entries live as long as the program.
const QList<TransformDefinition>& sample()
{
    static const QList<TransformDefinition> list{
        make(u"case.upper"_s, TransformCategory::caseConversion),
        make(u"json.pretty"_s, TransformCategory::developer),
        make(u"tone.formal"_s, TransformCategory::toneStyle),
        make(u"case.lower"_s, TransformCategory::caseConversion),
    };
    return list;
}

// Rows in a short form: "pinned 1+" (a header with its count, + when expanded), or an id.
QStringList shape(const QList<NavRow>& rows)
{
    QStringList result;
    for (const NavRow& row : rows) {
        // The header check has to come first: transform is read only for rows that are not
        // headers, and a header is identified by its key instead.
        if (row.isHeader())
            result.append(row.key + u" "_s + QString::number(row.count) +
                          (row.expanded ? u"+"_s : u""_s));
        else
            result.append(row.transform->id);
    }
    return result;
}

} // namespace

// Tests the sidebar in two layers: computeRows as a plain function over a small fixed list, and a
// FullWindowSidebar over a real StateContainer with a throwaway store. No view exists here, so a
// test plays that part itself: it reports focus through the setHasFocus setters, sends keys and
// taps, then checks the rows, the cursor, the providers and the signals that ask for focus. Qt
// Test runs the private slots as tests, and init gives each of them a new fixture.
class TestFullWindowSidebar : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs this with the test of the same name by the _data suffix, so renaming one
    // without the other would leave the test with no rows to fetch.
    void computeRowsGroupsByCategory_data();
    void computeRowsGroupsByCategory();
    void headerRowsCarryLabelIconAndAiMark();

    void arrowsEnterAndLeaveAGroup();
    void keysFollowTheTable_data();
    void keysFollowTheTable();
    void escapeInVimMode();
    void keysWithoutRowsAreLeftToOthers();
    void cursorIsPulledBackWhenTheListShrinks();
    void highlightFollowsTheFocus();
    void expandAllAndCollapseAllAreStored();
    void queryWithoutMatchesShowsTheEmptyText();
    void activatingATransformAppliesItAndReturnsTheFocus();
    void focusIsNotReturnedToAClosedSidebar();
    void tapsToggleGroupsPinsAndApply();

private:
    // Finds a header by its key or a transform by its id, and gives -1 when neither is shown, for
    // instance because the group is collapsed. The first match wins: a pinned transform with both
    // its groups expanded is found under Pinned.
    qsizetype rowOf(const QString& keyOrId) const;

    // Declared so that each member comes after what it depends on. Members are destroyed in
    // reverse, so the sidebar goes before the state, the state before the store, and the directory
    // last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferencesStore> m_store;
    std::unique_ptr<StateContainer> m_state;
    std::unique_ptr<FullWindowSidebar> m_sidebar;
};

// Runs before each test function and again for each data row, so the cursor, pins, expanded groups
// and stored preferences never carry over from one case to the next.
void TestFullWindowSidebar::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<PreferencesStore>(m_dir->filePath(u"prefs.conf"_s));
    m_state = std::make_unique<StateContainer>();
    // The state gets a raw pointer while m_store keeps ownership, so the store must outlive the
    // state. All the overrides are made before the sidebar is built on this state, so that it
    // never works with the user's own settings or data.
    m_state->overridePreferencesStore(m_store.get());
    m_state->overrideDatabaseDirectory(m_dir->filePath(u"data"_s));
    // The tests compare English texts such as "Case Conversion" and "No matching transforms", so
    // the locale must not depend on the machine.
    m_state->overrideLocale(QLocale(u"en_US"_s));
    m_sidebar = std::make_unique<FullWindowSidebar>(*m_state);
}

void TestFullWindowSidebar::cleanup()
{
    // Dependents go first. In the test that closes the sidebar early this pointer is already null,
    // and resetting it again does nothing.
    m_sidebar.reset();
    m_state.reset();
    m_store.reset();
    m_dir.reset();
}

qsizetype TestFullWindowSidebar::rowOf(const QString& keyOrId) const
{
    const QList<NavRow>& rows = m_sidebar->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].isHeader() ? rows[i].key == keyOrId : rows[i].transform->id == keyOrId)
            return i;
    }
    return -1;
}

void TestFullWindowSidebar::computeRowsGroupsByCategory_data()
{
    QTest::addColumn<bool>("searching");
    QTest::addColumn<QStringList>("expanded");
    QTest::addColumn<QStringList>("pinned");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("nothing expanded shows only headers with their counts")
        << false << QStringList{} << QStringList{}
        << QStringList{u"caseConversion 2"_s, u"developer 1"_s, u"toneStyle 1"_s};
    // "pinned" is marked as expanded and one id is pinned, yet no "pinned 0+" row is expected: the
    // group counts transforms found in the list, not stored ids.
    QTest::newRow("a pinned id without a transform adds no Pinned group")
        << false << QStringList{u"pinned"_s} << QStringList{u"custom.preset.gone"_s}
        << QStringList{u"caseConversion 2"_s, u"developer 1"_s, u"toneStyle 1"_s};
    // The pins are given as case.lower, tone.formal but come out as tone.formal, case.lower,
    // because the list order decides, not the order of pinning. toneStyle still counts 1 although
    // its transform is also pinned; it stays collapsed, so tone.formal shows only under Pinned.
    QTest::newRow("expanded groups list their transforms in list order, pins in both groups")
        << false << QStringList{u"caseConversion"_s, u"pinned"_s}
        << QStringList{u"case.lower"_s, u"tone.formal"_s}
        << QStringList{u"pinned 2+"_s,  u"tone.formal"_s, u"case.lower"_s,  u"caseConversion 2+"_s,
                       u"case.upper"_s, u"case.lower"_s,  u"developer 1"_s, u"toneStyle 1"_s};
    // Expanded groups and pins have no effect here. json.pretty is listed although its group is
    // not expanded, and case.upper appears once although it is pinned.
    QTest::newRow("searching lists the matches alone, in their ranked order")
        << true << QStringList{u"caseConversion"_s} << QStringList{u"case.upper"_s}
        << QStringList{u"case.upper"_s, u"json.pretty"_s, u"tone.formal"_s, u"case.lower"_s};
}

void TestFullWindowSidebar::computeRowsGroupsByCategory()
{
    QFETCH(bool, searching);
    QFETCH(QStringList, expanded);
    QFETCH(QStringList, pinned);
    QFETCH(QStringList, rows);
    QCOMPARE(shape(computeRows(sample(), searching, expanded, pinned)), rows);
}

void TestFullWindowSidebar::headerRowsCarryLabelIconAndAiMark()
{
    const QList<NavRow> rows = computeRows(sample(), false, {u"developer"_s}, {u"json.pretty"_s});
    // The five rows are Pinned, Case Conversion, Developer Tools, json.pretty and the toneStyle
    // header. Pinned is collapsed, so json.pretty appears once. A failed QCOMPARE leaves the
    // function, which keeps the indexes below within range.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0].label, u"Pinned"_s);
    QCOMPARE(rows[0].icon, NavRow::Icon::pushPin);
    QVERIFY(!rows[0].isAi);
    QCOMPARE(rows[1].label, u"Case Conversion"_s);
    QCOMPARE(rows[1].icon, NavRow::Icon::none);
    QCOMPARE(rows[2].label, u"Developer Tools"_s);
    QVERIFY(rows[2].expanded);
    // A transform row carries no header fields; its tile shows the transform's own badge.
    QVERIFY(!rows[3].isHeader());
    QCOMPARE(rows[3].count, 0);
    QVERIFY(!rows[3].expanded);
    QCOMPARE(rows[4].key, u"toneStyle"_s);
    QVERIFY(rows[4].isAi);
}

void TestFullWindowSidebar::arrowsEnterAndLeaveAGroup()
{
    m_state->expandedGroupsProvider().setExpanded({u"formatting"_s});
    m_sidebar->setListHasFocus(true);
    const qsizetype header = rowOf(u"formatting"_s);
    // Rules out both -1 and row 0. The cursor starts at 0, so moving it by this many rows must
    // really take it to the header.
    QVERIFY(header > 0);
    m_sidebar->moveCursor(header);
    QCOMPARE(m_sidebar->cursorIndex(), header);

    // Created after the first move, so that the reveal count at the end covers only the key
    // presses.
    QSignalSpy reveals(m_sidebar.get(), &FullWindowSidebar::revealRequested);
    QVERIFY(m_sidebar->handleListKey(Qt::Key_Right, Qt::NoModifier));
    QCOMPARE(m_sidebar->cursorIndex(), header + 1);
    QCOMPARE(m_sidebar->rows().at(header + 1).transform->category, TransformCategory::formatting);
    QVERIFY(m_sidebar->handleListKey(Qt::Key_Right, Qt::NoModifier)); // on a transform: nothing
    QCOMPARE(m_sidebar->cursorIndex(), header + 1);

    QVERIFY(m_sidebar->handleListKey(Qt::Key_Left, Qt::NoModifier));
    QCOMPARE(m_sidebar->cursorIndex(), header);
    QVERIFY(m_sidebar->handleListKey(Qt::Key_Left, Qt::NoModifier));
    QCOMPARE(m_sidebar->cursorIndex(), header);
    QVERIFY(!m_sidebar->rows().at(header).expanded);
    // formatting was the only expanded group, so collapsing it must leave the provider empty, not
    // just change the row.
    QVERIFY(m_state->expandedGroupsProvider().value().isEmpty());
    QVERIFY(m_sidebar->rows().at(header + 1).isHeader());

    // Right on a collapsed header opens it in place.
    QVERIFY(m_sidebar->handleListKey(Qt::Key_Right, Qt::NoModifier));
    QCOMPARE(m_sidebar->cursorIndex(), header);
    QVERIFY(m_sidebar->rows().at(header).expanded);
    // Five presses, four reveals: entering the group, going back to the header, collapsing and
    // expanding each ask for one, while Right on a transform asks for none.
    QCOMPARE(reveals.size(), 4);
    QCOMPARE(reveals.last().first().value<qsizetype>(), header);
}

// Each row is one press from the same start: cursor at 0 on an expanded header. "handled" is the
// return value, where false leaves the key to others; "expanded" is the state of row 0 afterwards.
// The casts to int and qsizetype matter, because Qt Test requires the streamed type to match the
// column type exactly.
void TestFullWindowSidebar::keysFollowTheTable_data()
{
    QTest::addColumn<bool>("vim");
    QTest::addColumn<bool>("searchFocused");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<qsizetype>("cursor");
    QTest::addColumn<bool>("expanded");
    // Qt::NoModifier alone has the enumerator's type, not the flags type declared for the column,
    // so it is converted once here.
    const auto none = Qt::KeyboardModifiers(Qt::NoModifier);

    // The list starts with the Case Conversion header (expanded) at row 0.
    QTest::newRow("Down moves the cursor")
        << false << false << int(Qt::Key_Down) << none << true << qsizetype(1) << true;
    QTest::newRow("Down with modifiers still moves the cursor")
        << false << false << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
        << qsizetype(1) << true;
    QTest::newRow("Down moves the cursor while the search field has focus")
        << false << true << int(Qt::Key_Down) << none << true << qsizetype(1) << true;
    QTest::newRow("j moves the cursor in vim mode")
        << true << false << int(Qt::Key_J) << none << true << qsizetype(1) << true;
    QTest::newRow("j is not a vim key without vim mode")
        << false << false << int(Qt::Key_J) << none << false << qsizetype(0) << true;
    QTest::newRow("j with Shift is not a vim key")
        << true << false << int(Qt::Key_J) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
        << qsizetype(0) << true;
    QTest::newRow("j with Control is not a vim key")
        << true << false << int(Qt::Key_J) << Qt::KeyboardModifiers(Qt::ControlModifier) << false
        << qsizetype(0) << true;
    QTest::newRow("j is typed, not a vim key, while the search field has focus")
        << true << true << int(Qt::Key_J) << none << false << qsizetype(0) << true;
    QTest::newRow("Up at the first row stays there")
        << false << false << int(Qt::Key_Up) << none << true << qsizetype(0) << true;
    QTest::newRow("Left collapses the header under the cursor")
        << false << false << int(Qt::Key_Left) << none << true << qsizetype(0) << false;
    QTest::newRow("h collapses the header in vim mode")
        << true << false << int(Qt::Key_H) << none << true << qsizetype(0) << false;
    // Down and Enter work from the search field, but Left and Right are not consumed there, so the
    // field can still use them to move its text cursor.
    QTest::newRow("Left does nothing while the search field has focus")
        << false << true << int(Qt::Key_Left) << none << false << qsizetype(0) << true;
    QTest::newRow("Right does nothing while the search field has focus")
        << false << true << int(Qt::Key_Right) << none << false << qsizetype(0) << true;
    QTest::newRow("l enters the expanded group in vim mode")
        << true << false << int(Qt::Key_L) << none << true << qsizetype(1) << true;
    QTest::newRow("Enter on a header toggles it")
        << false << false << int(Qt::Key_Return) << none << true << qsizetype(0) << false;
    QTest::newRow("Enter toggles from the search field too")
        << false << true << int(Qt::Key_Return) << none << true << qsizetype(0) << false;
    QTest::newRow("the keypad's Enter is not Enter")
        << false << false << int(Qt::Key_Enter) << none << false << qsizetype(0) << true;
    QTest::newRow("Escape without vim mode is left to others")
        << false << false << int(Qt::Key_Escape) << none << false << qsizetype(0) << true;
    QTest::newRow("an unrelated letter is left to others")
        << true << false << int(Qt::Key_X) << none << false << qsizetype(0) << true;
}

void TestFullWindowSidebar::keysFollowTheTable()
{
    QFETCH(bool, vim);
    QFETCH(bool, searchFocused);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, handled);
    QFETCH(qsizetype, cursor);
    QFETCH(bool, expanded);
    // The settings, the expanded group and the focus must be in place before the press, since they
    // decide how the key is taken.
    m_state->appSettingsProvider().setVimModeEnabled(vim);
    m_state->expandedGroupsProvider().setExpanded({u"caseConversion"_s});
    m_sidebar->setListHasFocus(true);
    m_sidebar->setSearchFieldHasFocus(searchFocused);

    QCOMPARE(m_sidebar->handleListKey(key, modifiers), handled);
    QCOMPARE(m_sidebar->cursorIndex(), cursor);
    QCOMPARE(m_sidebar->rows().at(0).expanded, expanded);
    // Key releases never count.
    QVERIFY(!m_sidebar->handleListKey(key, modifiers, false));
}

// Walks through Escape's three cases in vim mode: in the search field it asks for list focus and
// keeps the query; outside the field it clears the query; with no query it is consumed without
// effect. The order matters, as each step starts from the state left by the one before.
void TestFullWindowSidebar::escapeInVimMode()
{
    m_state->appSettingsProvider().setVimModeEnabled(true);
    QSignalSpy focusList(m_sidebar.get(), &FullWindowSidebar::focusListRequested);
    QSignalSpy focusSearch(m_sidebar.get(), &FullWindowSidebar::focusSearchFieldRequested);
    QSignalSpy clearField(m_sidebar.get(), &FullWindowSidebar::searchFieldClearRequested);

    QVERIFY(m_sidebar->handleListKey(Qt::Key_I, Qt::NoModifier));
    QCOMPARE(focusSearch.size(), 1);
    // The signal only asks for focus. Nothing here answers it, so the test reports the new focus
    // itself; otherwise the next Escape would take the clearing path.
    m_sidebar->setSearchFieldHasFocus(true);
    m_state->searchQueryProvider().replace(u"case"_s);
    // Moves the cursor off row 0, so that finding it at 0 after the query is cleared shows a real
    // reset.
    m_sidebar->moveCursor(2);
    QVERIFY(m_sidebar->handleListKey(Qt::Key_Escape, Qt::NoModifier));
    QCOMPARE(focusList.size(), 1);
    QCOMPARE(m_state->searchQueryProvider().value(), u"case"_s);

    m_sidebar->setSearchFieldHasFocus(false);
    QVERIFY(m_sidebar->handleListKey(Qt::Key_Escape, Qt::NoModifier));
    QCOMPARE(clearField.size(), 1);
    QVERIFY(m_state->searchQueryProvider().value().isEmpty());
    QCOMPARE(m_sidebar->cursorIndex(), 0);

    // With no query Escape is still consumed, and nothing else happens.
    QVERIFY(m_sidebar->handleListKey(Qt::Key_Escape, Qt::NoModifier));
    QCOMPARE(clearField.size(), 1);
    QCOMPARE(focusList.size(), 1);
}

void TestFullWindowSidebar::keysWithoutRowsAreLeftToOthers()
{
    m_state->appSettingsProvider().setVimModeEnabled(true);
    m_state->searchQueryProvider().replace(u"zzqqxx no such transform"_s);
    QVERIFY(m_sidebar->rows().isEmpty());
    QVERIFY(!m_sidebar->handleListKey(Qt::Key_Down, Qt::NoModifier));
    QVERIFY(!m_sidebar->handleListKey(Qt::Key_Return, Qt::NoModifier));
    QVERIFY(!m_sidebar->handleListKey(Qt::Key_J, Qt::NoModifier));
    // Escape and i do not need rows.
    QVERIFY(m_sidebar->handleListKey(Qt::Key_I, Qt::NoModifier));
    // The search field was never reported as focused, so this Escape clears the query, and that
    // brings the rows back.
    QVERIFY(m_sidebar->handleListKey(Qt::Key_Escape, Qt::NoModifier));
    QVERIFY(!m_sidebar->rows().isEmpty());
}

void TestFullWindowSidebar::cursorIsPulledBackWhenTheListShrinks()
{
    m_state->expandedGroupsProvider().setExpanded({u"caseConversion"_s, u"formatting"_s});
    // Needs at least 16 rows, which the two expanded groups have to supply; the check below fails
    // if the list of transforms ever becomes too short for that.
    m_sidebar->moveCursor(15);
    QCOMPARE(m_sidebar->cursorIndex(), 15);
    m_state->searchQueryProvider().replace(u"upper"_s);
    QVERIFY(!m_sidebar->rows().isEmpty());
    QVERIFY(m_sidebar->rows().size() < 15);
    // The cursor lands on the last remaining row, not back at the top: with 3 matches, 15 would
    // become 2.
    QCOMPARE(m_sidebar->cursorIndex(), m_sidebar->rows().size() - 1);
    m_state->searchQueryProvider().replace(u"zzqqxx no such transform"_s);
    // An empty list puts the cursor at 0, not at -1, and moving it from there has no effect. Code
    // that uses the index must therefore check for rows first.
    QCOMPARE(m_sidebar->cursorIndex(), 0);
    m_sidebar->moveCursor(1);
    QCOMPARE(m_sidebar->cursorIndex(), 0);
}

void TestFullWindowSidebar::highlightFollowsTheFocus()
{
    m_state->expandedGroupsProvider().setExpanded({u"caseConversion"_s});
    m_state->selectedTransformIdProvider().replace(u"case.lower"_s);
    const qsizetype lower = rowOf(u"case.lower"_s);
    const qsizetype upper = rowOf(u"case.upper"_s);
    // Row 0 is a header, so both transforms must lie below it; this also catches -1 from rowOf.
    QVERIFY(lower > 0 && upper > 0);
    m_sidebar->moveCursor(upper);

    // Focus elsewhere (the input pane): the selected transform is highlighted.
    QVERIFY(m_sidebar->isHighlighted(lower));
    QVERIFY(m_sidebar->tile(lower).selected);
    QVERIFY(!m_sidebar->isHighlighted(upper));
    QVERIFY(!m_sidebar->isHighlighted(0));

    // Focus in the sidebar: the cursor row is, headers included.
    m_sidebar->setListHasFocus(true);
    QVERIFY(m_sidebar->isHighlighted(upper));
    QVERIFY(!m_sidebar->isHighlighted(lower));
    // moveCursor takes a distance, so the negated row number leads back to row 0.
    m_sidebar->moveCursor(-upper);
    QVERIFY(m_sidebar->isHighlighted(0));
}

void TestFullWindowSidebar::expandAllAndCollapseAllAreStored()
{
    // The pin makes a Pinned group exist, so that expanding all has to include it.
    m_state->pinnedTransformsProvider().toggle(u"tone.formal"_s);
    m_sidebar->expandAllGroups();
    const QStringList expanded = m_state->expandedGroupsProvider().value();
    QCOMPARE(expanded.first(), u"pinned"_s);
    // Checks only the three groups after "pinned", enough to fix the order without listing every
    // category.
    QCOMPARE(expanded.mid(1, 3),
             (QStringList{u"caseConversion"_s, u"formatting"_s, u"encoding"_s}));
    QCOMPARE(m_store->value(prefs::sidebarExpandedGroups), expanded);
    for (const NavRow& row : m_sidebar->rows()) {
        if (row.isHeader())
            QVERIFY2(row.expanded, qPrintable(row.key));
    }

    m_sidebar->collapseAllGroups();
    QVERIFY(m_store->value(prefs::sidebarExpandedGroups).isEmpty());
    // The empty list must count as a valid stored value, which the check for emptiness alone does
    // not show.
    QVERIFY(m_store->holdsValid(prefs::sidebarExpandedGroups));

    // Without pins, expand all leaves "pinned" out.
    m_state->pinnedTransformsProvider().toggle(u"tone.formal"_s);
    m_sidebar->expandAllGroups();
    QVERIFY(!m_state->expandedGroupsProvider().contains(u"pinned"_s));
}

void TestFullWindowSidebar::queryWithoutMatchesShowsTheEmptyText()
{
    QVERIFY(!m_sidebar->emptyText());
    QVERIFY(m_sidebar->showsGroupButtons());
    m_state->searchQueryProvider().replace(u"zzqqxx no such transform"_s);
    QCOMPARE(m_sidebar->emptyText(), u"No matching transforms"_s);
    QVERIFY(!m_sidebar->showsGroupButtons());
}

void TestFullWindowSidebar::activatingATransformAppliesItAndReturnsTheFocus()
{
    QStringList applied;
    // Stands for a run that ends only when the test says so, which allows a look at the sidebar
    // while it is still pending.
    QPromise<void> run;
    m_sidebar->setApplyFunction([&](const TransformDefinition& t) {
        applied.append(t.id);
        return run.future();
    });
    // Makes case.upper the first match, under the cursor at row 0, so Enter applies it without any
    // cursor movement.
    m_state->searchQueryProvider().replace(u"uppercase"_s);
    m_sidebar->setListHasFocus(true);
    QSignalSpy focusList(m_sidebar.get(), &FullWindowSidebar::focusListRequested);
    QVERIFY(m_sidebar->handleListKey(Qt::Key_Return, Qt::NoModifier));
    QCOMPARE(applied, QStringList{u"case.upper"_s});
    // Gives a focus request made too early the chance to arrive; without it the zero below would
    // prove little.
    QCoreApplication::processEvents();
    QCOMPARE(focusList.size(), 0);
    run.start();
    run.finish();
    // wait only counts signals that arrive while it runs, so the request has to come through the
    // event loop after the run has finished, not from inside finish.
    QVERIFY(focusList.wait());
}

void TestFullWindowSidebar::focusIsNotReturnedToAClosedSidebar()
{
    QPromise<void> run;
    m_sidebar->setApplyFunction([&](const TransformDefinition&) { return run.future(); });
    m_state->searchQueryProvider().replace(u"uppercase"_s);
    // The flag and the observer are independent of the sidebar, so they can still be checked after
    // it is gone.
    bool focused = false;
    QObject observer;
    QObject::connect(m_sidebar.get(), &FullWindowSidebar::focusListRequested, &observer,
                     [&focused] { focused = true; });
    m_sidebar->activateCursor();
    // Destroys the sidebar while the run is pending; finishing the run afterwards must neither
    // reach the deleted object nor emit the signal.
    m_sidebar.reset();
    run.start();
    run.finish();
    // Lets anything queued by the finished run be delivered before the flag is checked, as the
    // test would otherwise pass without having tested anything.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(!focused);
}

void TestFullWindowSidebar::tapsToggleGroupsPinsAndApply()
{
    QStringList applied;
    m_sidebar->setApplyFunction([&](const TransformDefinition& t) {
        applied.append(t.id);
        return QFuture<void>();
    });
    QSignalSpy focusList(m_sidebar.get(), &FullWindowSidebar::focusListRequested);
    m_sidebar->tapRow(rowOf(u"developer"_s));
    QVERIFY(m_state->expandedGroupsProvider().contains(u"developer"_s));
    QCOMPARE(m_sidebar->cursorIndex(), 0); // a header tap leaves the cursor

    const qsizetype row = rowOf(u"developer"_s) + 1;
    QVERIFY(!m_sidebar->rows().at(row).isHeader());
    // Copied out of the row, because toggling the pin changes the rows and the id is needed
    // afterwards to find the transform again.
    const QString id = m_sidebar->rows().at(row).transform->id;
    // An unpinned tile shows its pin button only on hover, so the tooltip is read from a hovered
    // variant. Once pinned, the tile shows the button without hover.
    QVERIFY(!m_sidebar->tile(row).showsPinButton());
    QCOMPARE(m_sidebar->tile(row).withHovered(true).pinTooltip(), u"Pin"_s);
    m_sidebar->togglePinAt(row);
    QVERIFY(m_state->pinnedTransformsProvider().contains(id));
    // The Pinned group appeared above, so the transform moved down a row.
    const qsizetype moved = row + 1;
    QCOMPARE(m_sidebar->rows().at(moved).transform->id, id);
    QVERIFY(m_sidebar->tile(moved).showsPinButton());
    QCOMPARE(m_sidebar->tile(moved).pinTooltip(), u"Unpin"_s);

    m_sidebar->tapRow(moved);
    QCOMPARE(m_sidebar->cursorIndex(), moved);
    // No events are processed before this check, so the request comes from the tap itself and does
    // not wait for the run to end. The count also covers the header tap and the pin toggle, which
    // add none.
    QCOMPARE(focusList.size(), 1);
    QCOMPARE(applied, QStringList{id});
}

// Runs with a QCoreApplication and no GUI, which is enough because focus is only reported and
// requested, never held by a widget.
QTEST_GUILESS_MAIN(TestFullWindowSidebar)
#include "tst_full_window_sidebar.moc"
