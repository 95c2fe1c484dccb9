// SPDX-License-Identifier: MIT
// The rules of the Settings dialogs apart from their widgets: recording keys, names,
// imported instructions, the linked-file lines and the language filter.

#include "app/core/records/hid_usage_table.h"
#include "app/services/platform/chord_label.h"
#include "app/ui/models/hotkey_recorder.h"
#include "app/ui/models/preset_editor_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Outcome = HotkeyRecorder::Outcome;

// Makes Outcome known to Qt's meta-type system, through which addColumn and QFETCH match a
// column's type. The macro has to stand at global scope, after the enum is fully declared.
Q_DECLARE_METATYPE(HotkeyRecorder::Outcome)

class TestSettingsRules : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared here. A slot ending in _data fills a table, and
    // the slot of the same name without the suffix then runs once for each row.
    void recordsKeyPresses_data();
    void recordsKeyPresses();
    void aRecordedChordKeepsThePhysicalKeyAndTheScope();
    void normalizesNames_data();
    void normalizesNames();
    void importsIntoTheInstruction_data();
    void importsIntoTheInstruction();
    void describesLinkedFiles_data();
    void describesLinkedFiles();
    void filtersLanguages_data();
    void filtersLanguages();
};

void TestSettingsRules::recordsKeyPresses_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("shown"); // the caps after the press, joined with "+"
    // The key and modifier columns are plain int, so enum values are converted here and turned
    // back into Qt::KeyboardModifiers at the press.
    const int ctrl = int(Qt::ControlModifier);
    // Each row starts from the chord Ctrl+Shift+comma that recordsKeyPresses builds. A row that
    // expects this text again therefore says that the press left the chord alone.
    QTest::newRow("Escape alone stops recording and keeps the chord")
        << int(Qt::Key_Escape) << 0 << false << Outcome::giveUpFocus << u"Ctrl+Shift+,"_s;
    // Escape loses its special meaning as soon as a modifier is held, so the old chord is
    // replaced.
    QTest::newRow("Ctrl+Escape is a chord")
        << int(Qt::Key_Escape) << ctrl << false << Outcome::recorded << u"Ctrl+Esc"_s;
    QTest::newRow("Tab alone moves on")
        << int(Qt::Key_Tab) << 0 << false << Outcome::passOn << u"Ctrl+Shift+,"_s;
    // The result is K alone: the Ctrl and Shift of the starting chord must not linger in the new
    // one.
    QTest::newRow("a letter alone is recorded (the dialog refuses it)")
        << int(Qt::Key_K) << 0 << false << Outcome::recorded << u"K"_s;
    // Ctrl+K would be a valid chord on a first press; only the auto-repeat flag makes the recorder
    // swallow it.
    QTest::newRow("a repeated key changes nothing")
        << int(Qt::Key_K) << ctrl << true << Outcome::consumed << u"Ctrl+Shift+,"_s;
    // The modifiers passed in hold Ctrl only, so the recorder has to add the pressed Alt itself.
    // The ellipsis is the last cap and stands for the key still to come.
    QTest::newRow("a modifier alone is held, not recorded")
        << int(Qt::Key_Alt) << ctrl << false << Outcome::consumed << u"Ctrl+Alt+…"_s;
    QTest::newRow("Caps Lock is a lock, not a modifier")
        << int(Qt::Key_CapsLock) << 0 << false << Outcome::consumed << u"Ctrl+Shift+,"_s;
    // Qt reports Shift+Tab as Key_Backtab. The recorder has to turn it back into Tab, and must not
    // treat it as the bare Tab that moves the focus.
    QTest::newRow("Shift+Tab is recorded as Shift and Tab")
        << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false << Outcome::recorded
        << u"Shift+Tab"_s;
}

void TestSettingsRules::recordsKeyPresses()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(Outcome, outcome);
    QFETCH(QString, shown);
    HotkeyRecorder recorder(KeyChord::create(KeyboardKey::logical(Qt::Key_Comma),
                                             QStringList{u"control"_s, u"shift"_s}));
    // The second member is the physical key code. These rows leave it at 0, so the outcome rests
    // on the Qt key alone.
    QCOMPARE(recorder.keyPress({key, 0, Qt::KeyboardModifiers(modifiers), autoRepeat}), outcome);
    // Joining the caps checks their order as well as their text.
    QCOMPARE(recorder.display(true).caps.join(u'+'), shown);
}

void TestSettingsRules::aRecordedChordKeepsThePhysicalKeyAndTheScope()
{
    KeyChord initial = KeyChord::create(KeyboardKey::logical(Qt::Key_F5), QStringList{u"meta"_s});
    // The scope is set by hand because create is given only a key and modifiers here.
    initial.scope = u"inapp"_s;
    HotkeyRecorder recorder(initial);
    // X11 reports the key under the comma as evdev 51, whatever the layout prints on it;
    // with Shift held Qt calls it "<".
    QCOMPARE(recorder.keyPress({Qt::Key_Less, 51, Qt::ControlModifier | Qt::ShiftModifier, false}),
             Outcome::recorded);
    // Dereferencing relies on the outcome just checked: a chord exists only after a press was
    // recorded.
    const KeyChord chord = *recorder.recorded();
    // Evdev code 51 and HID keyboard usage 0x36 name the same position, the comma key of a US
    // keyboard. Storing Key_Less instead would tie the chord to the layout and to Shift.
    QCOMPARE(chord.key, KeyboardKey::physical(hid_usage::keyboardUsage(0x36)));
    // The meta modifier of the initial chord is gone; the press replaces the whole set.
    QCOMPARE(chord.modifiers, (QStringList{u"control"_s, u"shift"_s}));
    // A key press cannot express a scope, so it has to be carried over from the initial chord.
    QCOMPARE(chord.scope, u"inapp"_s);
    QCOMPARE(describeChord(chord), u"Ctrl+Shift+,"_s);
    // A new recording counts as a new chord, so it may not reuse the old identifier.
    QVERIFY(chord.identifier != initial.identifier);
    // Ctrl and Shift count as modifiers here, while fn on its own, checked next, does not.
    QVERIFY(chordHasModifier(chord));
    QVERIFY(
        !chordHasModifier(KeyChord::create(KeyboardKey::logical(Qt::Key_K), QStringList{u"fn"_s})));
    // Without a chord to start from, a recorded one is system-wide.
    HotkeyRecorder fresh;
    QCOMPARE(fresh.display(false).text, u"Click to record"_s);
    fresh.keyPress({Qt::Key_J, 0, Qt::AltModifier, false});
    QCOMPARE(fresh.recorded()->scope, u"system"_s);
}

void TestSettingsRules::normalizesNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // White space goes both around the text and after the removed prefix, so "  Custom: Tone check
    // " becomes "Tone check".
    QTest::newRow("the list's prefix is not kept") << u"  Custom: Tone check "_s << u"Tone check"_s;
    QTest::newRow("in any case") << u"CUSTOM:x"_s << u"x"_s;
    QTest::newRow("only the prefix leaves nothing") << u"custom:"_s << QString();
    // The colon belongs to the prefix; matching "custom" alone would cut this name down to "er
    // notes".
    QTest::newRow("a word that starts alike stays") << u"Customer notes"_s << u"Customer notes"_s;
    QTest::newRow("the prefix elsewhere stays") << u"My custom: x"_s << u"My custom: x"_s;
}

void TestSettingsRules::normalizesNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(preset_editor_rules::normalizeName(typed), stored);
}

void TestSettingsRules::importsIntoTheInstruction_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("result");
    // The end of the current text and both ends of the file are trimmed, then joined with two line
    // breaks, which show as one blank line.
    QTest::newRow("blank lines at the end become one blank line")
        << u"Be kind.\n\n\n"_s << u"\n  Use British spelling. \n"_s
        << u"Be kind.\n\nUse British spelling."_s;
    QTest::newRow("an empty instruction takes the text alone")
        << QString() << u" text "_s << u"text"_s;
    // Without this rule the result would start with leftover white space and a blank line above
    // the imported text.
    QTest::newRow("spaces only count as empty") << u"  \n"_s << u"text"_s << u"text"_s;
}

void TestSettingsRules::importsIntoTheInstruction()
{
    QFETCH(QString, current);
    QFETCH(QString, file);
    QFETCH(QString, result);
    QCOMPARE(preset_editor_rules::importedInstruction(current, file), result);
}

void TestSettingsRules::describesLinkedFiles_data()
{
    using P = ReferenceFileProblem;
    // An empty status means that the check of the file has not answered yet.
    QTest::addColumn<std::optional<ReferenceFileStatus>>("status");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<bool>("problem");
    // With no status there is no size or problem to show, so the chip falls back to the full path
    // it was given.
    QTest::newRow("not checked yet")
        << std::optional<ReferenceFileStatus>() << u"Checking…"_s << u"/notes/style.md"_s << false;
    // 1048576 bytes is 1024 * 1024, exactly 1 MB, and the limit itself is still allowed.
    QTest::newRow("exactly the limit is usable")
        << std::optional(ReferenceFileStatus{u"/notes/style.md"_s, true, 1048576, std::nullopt})
        << u"/notes · 1 MB"_s << u"style.md · 1 MB"_s << false;
    // 1048577 bytes still rounds to "1 MB", so the size alone looks fine. The wording has to
    // follow the problem carried in the status.
    QTest::newRow("one byte more is over the limit")
        << std::optional(ReferenceFileStatus{u"/notes/style.md"_s, true, 1048577, P::tooLarge})
        << u"1 MB — larger than the 1 MB limit."_s << u"style.md · 1 MB"_s << true;
    QTest::newRow("gone") << std::optional(
                                 ReferenceFileStatus{u"/notes/style.md"_s, false, 0, P::missing})
                          << u"File not found — it may have been moved or deleted. Relink or "
                             u"remove it."_s
                          << u"style.md · not found"_s << true;
    QTest::newRow("a folder cannot be read")
        << std::optional(ReferenceFileStatus{u"/notes/style.md"_s, true, 0, P::unreadable})
        << u"Can't be read — it is a folder or a special file, or you may not open it. Relink "
           u"or remove it."_s
        << u"style.md · can't be read"_s << true;
    QTest::newRow("binary is not text")
        << std::optional(ReferenceFileStatus{u"/notes/style.md"_s, true, 10, P::notText})
        << u"Not a text file — use a Markdown (.md) or plain-text (.txt) file. Relink or remove "
           u"it."_s
        << u"style.md · not a text file"_s << true;
}

void TestSettingsRules::describesLinkedFiles()
{
    QFETCH(std::optional<ReferenceFileStatus>, status);
    QFETCH(QString, detail);
    QFETCH(QString, chip);
    QFETCH(bool, problem);
    const preset_editor_rules::FileLine row = preset_editor_rules::linkedFileDetail(status);
    QCOMPARE(row.text, detail);
    QCOMPARE(row.problem, problem);
    // The path is passed separately because an empty status cannot supply it.
    const preset_editor_rules::FileLine line =
        preset_editor_rules::referenceChipText(u"/notes/style.md"_s, status);
    QCOMPARE(line.text, chip);
    QCOMPARE(line.problem, problem);
}

void TestSettingsRules::filtersLanguages_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("codes");
    // "deu" occurs in "Deutsch" but not in the code "de" or in "German", so only the native name
    // can match.
    QTest::newRow("the native name finds German")
        << QStringList() << u"deu"_s << QStringList{u"de"_s};
    // The query is trimmed and compared without regard to case. Both codes must come back in this
    // order.
    QTest::newRow("the code finds both Chinese")
        << QStringList() << u" ZH "_s << QStringList{u"zh-Hans"_s, u"zh-Hant"_s};
    QTest::newRow("chosen languages are left out")
        << QStringList{u"zh-Hans"_s} << u"zh"_s << QStringList{u"zh-Hant"_s};
    QTest::newRow("nothing matches") << QStringList() << u"klingon"_s << QStringList();
}

void TestSettingsRules::filtersLanguages()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, query);
    QFETCH(QStringList, codes);
    QStringList found;
    for (const Language& language : preset_editor_rules::pickableLanguages(chosen, query))
        found.append(language.code);
    QCOMPARE(found, codes);
    // An empty query matches every language not yet chosen. With zh-Hans chosen, 29 - 1 = 28
    // remain; the 29 has to follow the language table when a language is added or removed.
    QCOMPARE(preset_editor_rules::pickableLanguages(chosen, QString()).size(), 29 - chosen.size());
}

// The guiless main creates only a QCoreApplication, so the rules under test must work without a
// GUI application.
QTEST_GUILESS_MAIN(TestSettingsRules)
#include "tst_settings_rules.moc"
