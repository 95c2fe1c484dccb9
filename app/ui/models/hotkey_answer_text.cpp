// SPDX-License-Identifier: MIT
#include "app/ui/models/hotkey_answer_text.h"

#include "app/services/platform/chord_label.h"
#include "app/services/platform/hotkey_service.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace hotkey_answers {

namespace {

// Turns the desktop's answers about hotkeys into sentences, either for the whole list or for one
// purpose and chord. Chords are worded by describeChord, and the desktop's own trigger text is
// added only when it is non-empty and differs from that wording. No state is kept, so the text is
// only as current as the list passed in.
QString boundWords(const HotkeyOutcome& answer)
{
    const QString chord = describeChord(answer.chord);
    if (answer.desktopTrigger.isEmpty() || answer.desktopTrigger == chord)
        return chord;
    return chord + u" as "_s + answer.desktopTrigger;
}

} // namespace

QString summary(const QList<HotkeyOutcome>& answers)
{
    if (answers.isEmpty())
        return {};
    QStringList bound;
    QStringList refused;
    for (const HotkeyOutcome& answer : answers) {
        if (answer.bound)
            bound.append(boundWords(answer));
        else
            refused.append(describeChord(answer.chord));
    }
    // The total includes refusals: two bound and one refused read "bound 2 of 3". Either list is
    // left out when it is empty.
    QString text =
        u"The desktop bound %1 of %2 global shortcuts"_s.arg(bound.size()).arg(answers.size());
    if (!bound.isEmpty())
        text += u": "_s + bound.join(u", "_s);
    if (!refused.isEmpty())
        text += u"; refused: "_s + refused.join(u", "_s);
    return text + u'.';
}

bool anyRefused(const QList<HotkeyOutcome>& answers)
{
    return std::any_of(answers.cbegin(), answers.cend(),
                       [](const HotkeyOutcome& answer) { return !answer.bound; });
}

QString forHotkey(const QList<HotkeyOutcome>& answers, const QString& purposeId,
                  const KeyChord& chord)
{
    // The first answer that fits both purpose and chord decides. Matching the chord too keeps an
    // answer for another chord of the same purpose from being shown here.
    for (const HotkeyOutcome& answer : answers) {
        if (answer.purposeId != purposeId || !hotKeyChordEquals(answer.chord, chord))
            continue;
        if (!answer.bound)
            return u"The desktop did not bind it: "_s + answer.why;
        if (answer.desktopTrigger.isEmpty() || answer.desktopTrigger == describeChord(chord))
            return u"Bound by the desktop's shortcut portal"_s;
        return u"Bound by the desktop's shortcut portal as "_s + answer.desktopTrigger;
    }
    return {};
}

} // namespace hotkey_answers
