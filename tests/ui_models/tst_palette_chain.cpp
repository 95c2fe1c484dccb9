// SPDX-License-Identifier: MIT
#include "app/ui/models/palette_chain.h"
#include "app/ui/models/palette_chain_trail.h"
#include "app/ui/models/shortcut_label.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Maps 0 to "A", 1 to "B" and so on, so names stay capital letters up to index 25. Both chainOf
// and trailOf take their names from here, which is why a chain and a trail of the same size carry
// the same step names.
QString letter(qsizetype i)
{
    return QString(QChar(char16_t(u'A' + i)));
}

// The first field is derived from the name, so step "A" gets "t.a", and two steps with the same
// name would share it.
ChainStep step(const QString& name, const QString& input, const QString& output)
{
    return {u"t."_s + name.toLower(), name, input, output};
}

// A chain as the palette builds it: each step's input is the previous output.
PaletteChain chainOf(qsizetype count)
{
    PaletteChain chain;
    QString text = u"src"_s;
    for (qsizetype i = 0; i < count; ++i) {
        // Each output appends the step's index to the text so far, so a text shows by itself how
        // many steps were applied. chainOf(2) holds "src" -> "src+0" and "src+0" -> "src+0+1", and
        // its cursor ends at 2.
        const QString out = text + u"+"_s + QString::number(i);
        chain.commit(step(letter(i), text, out));
        text = out;
    }
    return chain;
}

// The number of names and the cursor are set independently of any PaletteChain, so a test can put
// the trail into a state directly. onJump defaults to an empty callback for the tests that tap
// nothing.
PaletteChainTrail trailOf(qsizetype names, qsizetype cursor, bool showHints = true,
                          PaletteChainTrail::JumpCallback onJump = {})
{
    QStringList stepNames;
    for (qsizetype i = 0; i < names; ++i)
        stepNames.append(letter(i));
    return PaletteChainTrail(stepNames, cursor, std::move(onJump), ShortcutLabel::accept(),
                             ShortcutLabel::undo(), ShortcutLabel::redo(), showHints);
}

} // namespace

// The first group of slots drives a PaletteChain through commit, undo, redo, jump and clear; the
// second checks what PaletteChainTrail shows for a given cursor. Qt Test calls each slot ending in
// _data first and then runs the slot of the same name once per row, so the column names there must
// match the QFETCH names.
class TestPaletteChain : public QObject {
    Q_OBJECT

private slots:
    void newChainStandsAtTheSource();
    void commitAfterUndoDiscardsTheUndoneSteps();
    void fullyUndoneChainStandsAtItsFirstInput_data();
    void fullyUndoneChainStandsAtItsFirstInput();
    void undoAndRedoStopAtTheEnds();
    void jumpClampsAndKeepsLaterSteps_data();
    void jumpClampsAndKeepsLaterSteps();
    void clearForgetsEverything();
    void shortcutLabelsUseControl();

    void chipsFollowTheCursor_data();
    void chipsFollowTheCursor();
    void hintShowsWhatTheKeysCanDo_data();
    void hintShowsWhatTheKeysCanDo();
    void tapsJumpToTheirStep();
    void rowScrollsToItsEndOnlyWhenTheChainGrowsOrAdvances_data();
    void rowScrollsToItsEndOnlyWhenTheChainGrowsOrAdvances();
};

void TestPaletteChain::newChainStandsAtTheSource()
{
    PaletteChain chain;
    // With no steps there is no recorded input to return, so the chain hands back the text passed
    // in. Once a step exists the argument no longer matters, which later tests show by passing
    // "ignored" or "other".
    QCOMPARE(chain.workingText(u"abc"_s), u"abc"_s);
    QVERIFY(!chain.undo());
    QVERIFY(!chain.redo());
    QVERIFY(chain.stepNames().isEmpty());
    QVERIFY(!chain.isNotEmpty());
    QCOMPARE(chain.cursor(), 0);
}

void TestPaletteChain::commitAfterUndoDiscardsTheUndoneSteps()
{
    PaletteChain chain = chainOf(2);
    QCOMPARE(chain.cursor(), 2);
    QVERIFY(chain.undo());
    QCOMPARE(chain.cursor(), 1);
    // At cursor 1 the working text is the output of the first step, "src+0".
    QCOMPARE(chain.workingText(u"ignored"_s), u"src+0"_s);
    // Undo moves the cursor and leaves the steps in place, so "B" is still listed and could be
    // redone.
    QCOMPARE(chain.stepNames(), (QStringList{u"A"_s, u"B"_s}));

    // Committing at cursor 1 drops what lies after the cursor before adding the new step: A, B
    // becomes A, C. The input passed here is the working text at that point, which keeps the steps
    // linked.
    chain.commit(step(u"C"_s, u"src+0"_s, u"c"_s));
    QCOMPARE(chain.stepNames(), (QStringList{u"A"_s, u"C"_s}));
    QCOMPARE(chain.cursor(), 2);
    // The cursor is back at the end, so the applied steps are the whole list and nothing is left
    // to redo.
    QCOMPARE(chain.appliedSteps(), chain.steps());
    QVERIFY(!chain.redo());
    QCOMPARE(chain.workingText(u"ignored"_s), u"c"_s);
}

void TestPaletteChain::fullyUndoneChainStandsAtItsFirstInput_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("the captured text is passed") << u"src"_s;
    QTest::newRow("another text is passed") << u"something else"_s;
    // An empty argument must not change the answer either: the chain still has steps, so their
    // recorded input wins.
    QTest::newRow("the empty text is passed") << QString();
}

void TestPaletteChain::fullyUndoneChainStandsAtItsFirstInput()
{
    QFETCH(QString, source);
    PaletteChain chain = chainOf(2);
    QVERIFY(chain.undo());
    QVERIFY(chain.undo());
    QCOMPARE(chain.cursor(), 0);
    // At cursor 0 there is no previous output to use, so the text comes from the input of the
    // first step, whatever the caller passes.
    QCOMPARE(chain.workingText(source), u"src"_s);
    QVERIFY(chain.appliedSteps().isEmpty());
    // This asks whether steps exist, not whether some are applied, so it stays true after a
    // complete undo.
    QVERIFY(chain.isNotEmpty());
    QCOMPARE(chain.stepNames().size(), 2);
}

void TestPaletteChain::undoAndRedoStopAtTheEnds()
{
    PaletteChain chain = chainOf(2);
    QVERIFY(!chain.redo());
    QVERIFY(chain.undo());
    QVERIFY(chain.undo());
    // The refused undo returns false and must leave the cursor at 0; a cursor of -1 would make the
    // next redo land on the wrong step.
    QVERIFY(!chain.undo());
    QCOMPARE(chain.cursor(), 0);
    QVERIFY(chain.redo());
    QCOMPARE(chain.workingText(QString()), u"src+0"_s);
    // One redo from the start applies exactly one step, so the applied part is the first step
    // alone.
    QCOMPARE(chain.appliedSteps(), QList<ChainStep>{chain.steps().first()});
    QVERIFY(chain.redo());
    QVERIFY(!chain.redo());
    QCOMPARE(chain.cursor(), 2);
    QCOMPARE(chain.steps().size(), 2);
}

void TestPaletteChain::jumpClampsAndKeepsLaterSteps_data()
{
    QTest::addColumn<qsizetype>("index");
    QTest::addColumn<qsizetype>("cursor");
    QTest::addColumn<QString>("working");
    QTest::newRow("a negative index goes back to the source")
        << qsizetype(-3) << qsizetype(0) << u"src"_s;
    // 99 is clamped to the step count, 2, so the text is the last output.
    QTest::newRow("an index past the end applies every step")
        << qsizetype(99) << qsizetype(2) << u"src+0+1"_s;
    QTest::newRow("an index inside the chain applies that many steps")
        << qsizetype(1) << qsizetype(1) << u"src+0"_s;
}

void TestPaletteChain::jumpClampsAndKeepsLaterSteps()
{
    QFETCH(qsizetype, index);
    QFETCH(qsizetype, cursor);
    QFETCH(QString, working);
    PaletteChain chain = chainOf(2);
    // Starts from the middle, cursor 1 of 2, so the rows cover a jump back, a jump forward and a
    // jump to the present position.
    chain.undo();
    chain.jumpTo(index);
    QCOMPARE(chain.cursor(), cursor);
    QCOMPARE(chain.workingText(u"other"_s), working);
    QCOMPARE(chain.steps().size(), 2);
    QCOMPARE(chain.appliedSteps().size(), cursor);
    // Whatever was jumped over is still reachable.
    chain.jumpTo(2);
    QCOMPARE(chain.workingText(u"other"_s), u"src+0+1"_s);
}

void TestPaletteChain::clearForgetsEverything()
{
    PaletteChain chain = chainOf(3);
    // Leaves one step to redo, so the failing redo further down shows that clear removed the
    // undone steps too.
    chain.undo();
    chain.clear();
    QCOMPARE(chain.cursor(), 0);
    QVERIFY(!chain.isNotEmpty());
    QVERIFY(!chain.redo());
    // The old "src" input is gone with the steps, so the chain takes the caller's text again, as a
    // new one does.
    QCOMPARE(chain.workingText(u"fresh"_s), u"fresh"_s);
}

// trailOf passes these same labels to the trail, so the expected hint texts in
// hintShowsWhatTheKeysCanDo_data depend on them as well.
void TestPaletteChain::shortcutLabelsUseControl()
{
    QCOMPARE(ShortcutLabel::undo(), u"Ctrl+Z"_s);
    QCOMPARE(ShortcutLabel::redo(), u"Ctrl+Shift+Z"_s);
    QCOMPARE(ShortcutLabel::accept(), u"Ctrl+Enter"_s);
}

void TestPaletteChain::chipsFollowTheCursor_data()
{
    QTest::addColumn<qsizetype>("cursor");
    QTest::addColumn<QStringList>("tooltips");
    QTest::addColumn<QList<bool>>("applied");
    QTest::addColumn<QList<int>>("weights");
    // A chip is applied when its index is below the cursor, and the current one is at cursor - 1.
    // Cursor 1 therefore makes chip 0 current with weight 600, while chips 1 and 2 are unapplied
    // with weight 500.
    QTest::newRow("cursor 1 of 3: the current step is named, later ones offer redo")
        << qsizetype(1) << QStringList{u"A"_s, u"Redo to “B”"_s, u"Redo to “C”"_s}
        << QList<bool>{true, false, false} << QList<int>{600, 500, 500};
    QTest::newRow("every step applied: earlier ones offer undo")
        << qsizetype(3) << QStringList{u"Undo to “A”"_s, u"Undo to “B”"_s, u"C"_s}
        << QList<bool>{true, true, true} << QList<int>{500, 500, 600};
    // cursor - 1 is -1 here and matches no chip, so all three keep weight 500 and offer redo.
    QTest::newRow("everything undone: no chip is current")
        << qsizetype(0) << QStringList{u"Redo to “A”"_s, u"Redo to “B”"_s, u"Redo to “C”"_s}
        << QList<bool>{false, false, false} << QList<int>{500, 500, 500};
}

void TestPaletteChain::chipsFollowTheCursor()
{
    QFETCH(qsizetype, cursor);
    QFETCH(QStringList, tooltips);
    QFETCH(QList<bool>, applied);
    QFETCH(QList<int>, weights);
    const QList<StepChip> chips = trailOf(3, cursor).chips();
    QCOMPARE(chips.size(), 3);
    for (qsizetype i = 0; i < chips.size(); ++i) {
        QCOMPARE(chips[i].label, letter(i));
        QCOMPARE(chips[i].tooltip(), tooltips[i]);
        QCOMPARE(chips[i].applied, applied[i]);
        // Filled and outlined are opposites, both decided by whether the step is applied; being
        // current changes the weight and the tooltip instead.
        QCOMPARE(chips[i].accentFilled(), applied[i]);
        QCOMPARE(chips[i].outlined(), !applied[i]);
        QCOMPARE(chips[i].labelWeight(), weights[i]);
    }
}

void TestPaletteChain::hintShowsWhatTheKeysCanDo_data()
{
    QTest::addColumn<qsizetype>("cursor");
    QTest::addColumn<bool>("showHints");
    QTest::addColumn<QString>("hint");
    // Undo is offered when the cursor is above 0 and redo when it is below the number of names, 3
    // here. At cursor 1 both hold.
    QTest::newRow("a cursor inside the chain offers accept, undo and redo")
        << qsizetype(1) << true << u"Ctrl+Enter accept · Ctrl+Z undo · Ctrl+Shift+Z redo"_s;
    QTest::newRow("a fully undone chain offers accept and redo")
        << qsizetype(0) << true << u"Ctrl+Enter accept · Ctrl+Shift+Z redo"_s;
    QTest::newRow("a fully applied chain offers accept and undo")
        << qsizetype(3) << true << u"Ctrl+Enter accept · Ctrl+Z undo"_s;
    // Uses the same cursor as the first row, so the empty text can come only from showHints being
    // false.
    QTest::newRow("no hint while a result is previewed") << qsizetype(1) << false << QString();
}

void TestPaletteChain::hintShowsWhatTheKeysCanDo()
{
    QFETCH(qsizetype, cursor);
    QFETCH(bool, showHints);
    QFETCH(QString, hint);
    QCOMPARE(trailOf(3, cursor, showHints).hintText(), hint);
}

void TestPaletteChain::tapsJumpToTheirStep()
{
    // Declared before the trail because the callback holds a reference to it.
    QList<qsizetype> jumps;
    const PaletteChainTrail trail =
        trailOf(3, 3, true, [&jumps](qsizetype cursor) { jumps.append(cursor); });
    // A chip reports the cursor that leaves its own step applied, its index plus one: chip 1 gives
    // 2 and chip 0 gives 1. Back to source gives 0, and index 3 of three chips calls nothing.
    trail.tapChip(1);
    trail.tapBackToSource();
    trail.tapChip(0);
    trail.tapChip(3); // no such chip
    QCOMPARE(jumps, (QList<qsizetype>{2, 0, 1}));
    QCOMPARE(PaletteChainTrail::backToSourceTooltip(), u"Back to source text"_s);

    // The jump lands the chain where the chip said.
    PaletteChain chain = chainOf(3);
    chain.jumpTo(jumps.first());
    // The first recorded jump is 2, so the chain stands at cursor 2 and the chip that was tapped,
    // index 1, is now current.
    QCOMPARE(trailOf(3, chain.cursor()).chips().at(1).current, true);
}

void TestPaletteChain::rowScrollsToItsEndOnlyWhenTheChainGrowsOrAdvances_data()
{
    QTest::addColumn<qsizetype>("namesBefore");
    QTest::addColumn<qsizetype>("cursorBefore");
    QTest::addColumn<qsizetype>("namesAfter");
    QTest::addColumn<qsizetype>("cursorAfter");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("a committed step scrolls")
        << qsizetype(2) << qsizetype(2) << qsizetype(3) << qsizetype(3) << true;
    QTest::newRow("a redo scrolls")
        << qsizetype(3) << qsizetype(1) << qsizetype(3) << qsizetype(2) << true;
    // The names go from 3 to 2 because the commit drops two undone steps and adds one. Comparing
    // lengths alone would miss this case; the cursor going from 1 to 2 is what triggers the
    // scroll.
    QTest::newRow("a commit after undo shortens the names but advances the cursor")
        << qsizetype(3) << qsizetype(1) << qsizetype(2) << qsizetype(2) << true;
    QTest::newRow("an undo does not scroll")
        << qsizetype(3) << qsizetype(3) << qsizetype(3) << qsizetype(2) << false;
    QTest::newRow("an unchanged chain does not scroll")
        << qsizetype(3) << qsizetype(2) << qsizetype(3) << qsizetype(2) << false;
}

void TestPaletteChain::rowScrollsToItsEndOnlyWhenTheChainGrowsOrAdvances()
{
    QFETCH(qsizetype, namesBefore);
    QFETCH(qsizetype, cursorBefore);
    QFETCH(qsizetype, namesAfter);
    QFETCH(qsizetype, cursorAfter);
    QFETCH(bool, scrolls);
    // The newer trail is asked, with the earlier one as argument; swapping them would turn an undo
    // into an advance.
    QCOMPARE(trailOf(namesAfter, cursorAfter).scrollsToEndAfter(trailOf(namesBefore, cursorBefore)),
             scrolls);
}

QTEST_GUILESS_MAIN(TestPaletteChain)
#include "tst_palette_chain.moc"
