// SPDX-License-Identifier: MIT
// What the permission card says for each desktop the capability probe can tell apart:
// only a blocking gap asks the user to act; the others are named as limits of a working
// hotkey.

#include "app/ui/models/hotkey_answer_text.h"
#include "app/ui/models/permission_card_content.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Makes the type known to Qt's meta-type system, which the QList<HotkeyOutcome> test column relies
// on. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(HotkeyOutcome)

namespace {

// Turns the words in the data rows into the four forms the card can receive. "loading" and
// "failed" drop the gaps; a word not handled here falls through to a plain value.
AsyncValue<CaptureAccess> statusFrom(const QString& state, const QStringList& gapNames)
{
    CaptureAccess access{u"X11"_s, {}};
    // The result of gapNamed is dereferenced unchecked, so a data row must use names that gapNamed
    // knows.
    for (const QString& name : gapNames)
        access.gaps.append(*gapNamed(name));
    // A default-constructed value stands for the first check, with no earlier result to show.
    if (state == u"loading")
        return {};
    if (state == u"failed")
        return AsyncValue<CaptureAccess>::failure(u"the host did not answer"_s);
    // Built from a finished value, so the earlier gaps remain readable while the new check runs.
    if (state == u"reloading")
        return AsyncValue<CaptureAccess>::of(access).reloading();
    return AsyncValue<CaptureAccess>::of(access);
}

// Lets data rows name the panel in plain text and makes a failed comparison print that name.
// Without a default label, compilers that check enum switches can warn when a panel is added and
// not handled here.
QString panelName(PermissionCardContent::Panel panel)
{
    switch (panel) {
    case PermissionCardContent::Panel::checking:
        return u"checking"_s;
    case PermissionCardContent::Panel::needsAccess:
        return u"needsAccess"_s;
    case PermissionCardContent::Panel::granted:
        return u"granted"_s;
    }
    return {};
}

// A reason is filled in only for a refused hotkey; a bound one leaves it empty and may carry the
// desktop's own wording of the trigger. The palette rows below expect that same reason text.
HotkeyOutcome answer(const QString& purposeId, Qt::Key key, const QStringList& modifiers,
                     bool bound, const QString& desktopTrigger = {})
{
    return {purposeId, KeyChord::create(KeyboardKey::logical(key), modifiers), bound,
            bound ? QString() : u"another shortcut of the desktop holds that key"_s,
            desktopTrigger};
}

} // namespace

// Both tests build an AsyncValue with statusFrom, pass it to permissionCardContent and check the
// resulting panel, findings and title. The first varies the state and the gaps; the second keeps a
// gap-free desktop and varies the hotkey answers, so its findings can come from those answers
// alone.
class TestPermissionCard : public QObject {
    Q_OBJECT

private slots:
    void saysWhatIsMissingAndWhetherItBlocks_data();
    void saysWhatIsMissingAndWhetherItBlocks();
    void saysWhichHotkeysTheDesktopBound_data();
    void saysWhichHotkeysTheDesktopBound();
};

void TestPermissionCard::saysWhatIsMissingAndWhetherItBlocks_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("gaps");
    QTest::addColumn<QString>("panel");
    // One phrase per finding, in the order shown.
    QTest::addColumn<QStringList>("findings");
    QTest::addColumn<bool>("offersCheckAgain");

    QTest::newRow("a desktop with everything is ready")
        << u"value"_s << QStringList() << u"granted"_s << QStringList() << false;
    QTest::newRow("no XTEST blocks and says how to turn it on")
        << u"value"_s << QStringList{u"no_xtest"_s} << u"needsAccess"_s
        << QStringList{u"Turn XTEST on"_s} << true;
    QTest::newRow("no X11 display blocks")
        << u"value"_s << QStringList{u"no_display"_s} << u"needsAccess"_s
        << QStringList{u"Log in to an X11 session"_s} << true;
    // A finding does not decide the panel by itself: this gap is listed, yet the panel stays
    // "granted" and no button is offered.
    QTest::newRow("a Wayland session works for X11 windows")
        << u"value"_s << QStringList{u"wayland_session"_s} << u"granted"_s
        << QStringList{u"pick an X11 session"_s} << false;
    QTest::newRow("no XFIXES polls the clipboard")
        << u"value"_s << QStringList{u"no_xfixes"_s} << u"granted"_s
        << QStringList{u"every 20 ms"_s} << false;
    QTest::newRow("no active-window hint pastes into the focused window")
        << u"value"_s << QStringList{u"no_active_window_hint"_s} << u"granted"_s
        << QStringList{u"pasted into whichever window has the focus"_s} << false;
    // The blocking gap is passed last and expected first, while the two that only degrade keep the
    // order they came in. One blocking gap is enough to turn the whole panel to "needsAccess".
    QTest::newRow("what blocks is named before what only degrades")
        << u"value"_s << QStringList{u"no_xfixes"_s, u"no_active_window_hint"_s, u"no_xtest"_s}
        << u"needsAccess"_s
        << QStringList{u"no XTEST extension"_s, u"no XFIXES extension"_s, u"_NET_ACTIVE_WINDOW"_s}
        << true;
    QTest::newRow("the first check shows the checking panel")
        << u"loading"_s << QStringList() << u"checking"_s << QStringList() << false;
    // The panel follows the earlier result and does not fall back to "checking", so the
    // instructions stay readable while the new check runs.
    QTest::newRow("checking again keeps what was found")
        << u"reloading"_s << QStringList{u"no_xtest"_s} << u"needsAccess"_s
        << QStringList{u"Turn XTEST on"_s} << true;
    // A failed probe gives no findings, so the panel cannot depend on them alone; it asks for
    // access and keeps the button, leaving the user a way to retry.
    QTest::newRow("a probe that failed still lets the user check again")
        << u"failed"_s << QStringList() << u"needsAccess"_s << QStringList() << true;
}

void TestPermissionCard::saysWhatIsMissingAndWhetherItBlocks()
{
    QFETCH(QString, state);
    QFETCH(QStringList, gaps);
    QFETCH(QString, panel);
    QFETCH(QStringList, findings);
    QFETCH(bool, offersCheckAgain);

    const PermissionCardContent content = permissionCardContent(statusFrom(state, gaps));
    QCOMPARE(panelName(content.panel), panel);
    // Compared before the loop because QCOMPARE leaves the function on failure, which keeps the
    // at(i) calls within range.
    QCOMPARE(content.findings.size(), findings.size());
    // Each expected text is a fragment that the finding at the same position must contain, so the
    // order is checked while the rest of the wording may change.
    for (qsizetype i = 0; i < findings.size(); ++i)
        QVERIFY2(content.findings.at(i).contains(findings.at(i)),
                 qPrintable(content.findings.at(i)));
    QCOMPARE(content.actionLabel, offersCheckAgain ? u"Check again"_s : QString());
    // While a check runs the button waits.
    QCOMPARE(content.checking, state == u"loading" || state == u"reloading");
    // The title depends on the panel alone, so a desktop with limits that do not block still gets
    // the "ready" title.
    const QString expectedTitle =
        panel == u"granted" ? u"Desktop access ready — the hotkey, capture and paste work here"_s
        : panel == u"needsAccess" ? u"Desktop access needed"_s
                                  : u"Checking desktop access…"_s;
    QCOMPARE(content.title, expectedTitle);
}

void TestPermissionCard::saysWhichHotkeysTheDesktopBound_data()
{
    QTest::addColumn<QList<HotkeyOutcome>>("answers");
    QTest::addColumn<QString>("finding"); // empty: none about hotkeys
    QTest::addColumn<bool>("claimsTheHotkey");
    QTest::addColumn<QString>("paletteRow"); // what Settings › Hotkeys says of the palette's

    const QStringList ctrlShift{u"control"_s, u"shift"_s};
    // No answers is not the same as a refusal: the title keeps its claim about the hotkey, and no
    // finding or palette text appears.
    QTest::newRow("a desktop that binds later said nothing yet")
        << QList<HotkeyOutcome>() << QString() << true << QString();
    // The finding names the chord that was set, then the desktop's form of it: "Ctrl+Shift+, as
    // Ctrl+<".
    QTest::newRow("bound in the desktop's own form")
        << QList<HotkeyOutcome>{answer(u"palette"_s, Qt::Key_Comma, ctrlShift, true, u"Ctrl+<"_s)}
        << u"The desktop bound 1 of 1 global shortcuts: Ctrl+Shift+, as Ctrl+<."_s << true
        << u"Bound by the desktop's shortcut portal as Ctrl+<"_s;
    // One refusal among two answers is enough to drop the claim from the title. The palette's own
    // text still says it is bound, because it is looked up by purpose and not by the overall
    // result.
    QTest::newRow("one refused: the card does not claim every hotkey works")
        << QList<HotkeyOutcome>{answer(u"palette"_s, Qt::Key_Comma, ctrlShift, true, u"Ctrl+<"_s),
                                answer(u"transform:case.upper"_s, Qt::Key_F1, {u"control"_s},
                                       false)}
        << u"The desktop bound 1 of 2 global shortcuts: Ctrl+Shift+, as Ctrl+<; refused: Ctrl+F1. "
           "Choose another chord"_s
        << false << u"Bound by the desktop's shortcut portal as Ctrl+<"_s;
    // With nothing bound the count is 0 of 1 and no list of bound chords follows it. The palette
    // text repeats the reason from the answer.
    QTest::newRow("the palette's refused")
        << QList<HotkeyOutcome>{answer(u"palette"_s, Qt::Key_Comma, ctrlShift, false)}
        << u"The desktop bound 0 of 1 global shortcuts; refused: Ctrl+Shift+,."_s << false
        << u"The desktop did not bind it: another shortcut of the desktop holds that key"_s;
}

void TestPermissionCard::saysWhichHotkeysTheDesktopBound()
{
    QFETCH(QList<HotkeyOutcome>, answers);
    QFETCH(QString, finding);
    QFETCH(bool, claimsTheHotkey);
    QFETCH(QString, paletteRow);

    const PermissionCardContent content =
        permissionCardContent(statusFrom(u"value"_s, {}), answers);
    // The panel reflects the desktop's gaps and there are none here, so it stays "granted" even in
    // the rows with a refused hotkey.
    QCOMPARE(content.panel, PermissionCardContent::Panel::granted);
    if (finding.isEmpty()) {
        QVERIFY(content.findings.isEmpty());
    } else {
        QCOMPARE(content.findings.size(), 1);
        // The expected text is only the beginning, so further advice may follow it in the finding.
        QVERIFY2(content.findings.constFirst().startsWith(finding),
                 qPrintable(content.findings.constFirst()));
    }
    QCOMPARE(content.title.contains(u"the hotkey, capture and paste work here"_s), claimsTheHotkey);
    // The same chord as ctrlShift with the comma key in the data rows, so a palette answer matches
    // on both purpose and chord.
    const KeyChord palette = KeyChord::create(KeyboardKey::logical(Qt::Key_Comma),
                                              QStringList{u"control"_s, u"shift"_s});
    QCOMPARE(hotkey_answers::forHotkey(answers, u"palette"_s, palette), paletteRow);
    // An answer for another chord than the one set now says nothing of it.
    const KeyChord other =
        KeyChord::create(KeyboardKey::logical(Qt::Key_Period), QStringList{u"control"_s});
    // The purpose still matches but the chord is Ctrl+., so the lookup must return nothing;
    // otherwise a changed hotkey would show the result of the previous one.
    QCOMPARE(hotkey_answers::forHotkey(answers, u"palette"_s, other), QString());
}

// Runs the tests without creating an application object, which suffices because they only build
// values and compare text.
QTEST_APPLESS_MAIN(TestPermissionCard)
#include "tst_permission_card.moc"
