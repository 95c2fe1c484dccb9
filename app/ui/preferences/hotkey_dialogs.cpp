// SPDX-License-Identifier: MIT
#include "app/ui/preferences/hotkey_dialogs.h"

#include "app/core/exception_text.h"
#include "app/services/platform/hotkey_service.h"
#include "app/ui/models/hotkey_recorder.h"
#include "app/ui/models/hotkey_rules.h"
#include "app/ui/preferences/hotkey_recorder_field.h"
#include "halvark_core/settings/settings_trace.h"
#include "halvark_core/settings/settings_widgets.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Two dialogs record a hotkey and check it before saving: one for the global hotkey, one that ties
// a chord to a transform. In both, the recorder field reports a chord, render() works out which
// problem to show and whether Save is enabled, and save() sends the chord through probeChord() and
// closes only if no refusal comes back. The answer may arrive later, so m_checking keeps Save
// disabled meanwhile, and an answer is dropped if the input has changed since. Neither dialog
// stores the hotkey; accepting leaves the choice in a member.
QLabel* instructionLine()
{
    auto* label = new QLabel(QString::fromUtf16(hotkey_rules::kInstruction));
    label->setWordWrap(true);
    label->setProperty("textTone", u"variant"_s);
    return label;
}

// Runs the probe; `done` gets the refusal, or none when the chord may be grabbed.
void probeChord(const ChordProbe& probe, const KeyChord& chord, QObject* context,
                std::function<void(std::optional<QString>)> done)
{
    // Without a probe the chord counts as free and done runs before this function returns, so
    // callers must have their state ready before the call.
    if (!probe) {
        done(std::nullopt);
        return;
    }
    QFuture<void> checked;
    try {
        checked = probe(chord);
    } catch (...) {
        done(exceptionText(std::current_exception()));
        return;
    }
    // Passing the context runs both handlers in its thread and drops them once the dialog is gone,
    // so done may use the dialog. A failed future skips the first handler and lands in onFailed(),
    // where current_exception() is the failure.
    checked.then(context, [done] { done(std::nullopt); }).onFailed(context, [done] {
        done(exceptionText(std::current_exception()));
    });
}

} // namespace

// Starts from the chord in use, so Save is enabled at once unless that chord has a problem, and
// saving it unchanged still runs the probe.
HotkeyRecorderDialog::HotkeyRecorderDialog(const KeyChord& inUse,
                                           QList<TransformHotkey> transformHotkeys,
                                           QList<TransformDefinition> transforms, ChordProbe probe,
                                           QWidget* parent)
    : ButtonDialog(parent)
    , m_recorded(inUse)
    , m_transformHotkeys(std::move(transformHotkeys))
    , m_transforms(std::move(transforms))
    , m_probe(std::move(probe))
{
    setObjectName(u"globalHotkeyDialog"_s);
    setWindowTitle(u"Set global hotkey"_s);
    setAccessibleName(u"Set global hotkey"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* title = new QLabel(u"Set global hotkey"_s);
    title->setProperty("textStyle", u"titleMedium"_s);
    layout->addWidget(title);
    layout->addWidget(instructionLine());
    m_field = new HotkeyRecorderField(inUse, true);
    layout->addWidget(m_field);
    m_error = settings_widgets::errorText();
    m_error->setObjectName(u"hotkeyError"_s);
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    m_reset = settings_widgets::textButton(u"Reset to default"_s);
    buttons->addWidget(m_reset);
    buttons->addStretch();
    auto* cancel = settings_widgets::textButton(u"Cancel"_s);
    buttons->addWidget(cancel);
    m_save = settings_widgets::filledButton(u"Save"_s);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    setDefaultButton(m_save);
    // From the field, Tab reaches Save first: press the chord, Tab, Enter.
    setTabOrder(m_field, m_save);
    setTabOrder(m_save, cancel);
    setTabOrder(cancel, m_reset);

    // Reset closes without a probe or conflict check and hands over no chord. Both this and a save
    // end in accept(), so only m_outcome tells them apart.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_outcome = Outcome::resetToDefault;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &HotkeyRecorderDialog::save);
    connect(m_field, &HotkeyRecorderField::chordRecorded, this, [this](const KeyChord& chord) {
        m_recorded = chord;
        // A refusal belongs to the chord that was probed. Recording the same chord again clears it
        // as well and allows another try.
        m_refusal.reset();
        settings_trace::step(u"recorded "_s + describeChord(chord));
        render();
    });
    setMinimumWidth(440);
    render();
}

// Shows one problem at most, in a fixed order: missing modifier, conflict, refusal from the probe.
// Save stays disabled while one of them holds or a check runs, so a refused chord can't be sent
// again until something is recorded.
void HotkeyRecorderDialog::render()
{
    std::optional<QString> problem;
    if (!chordHasModifier(m_recorded))
        problem = QString::fromUtf16(hotkey_rules::kModifierRequired);
    else if (auto conflict =
                 hotkey_rules::globalConflict(m_recorded, m_transformHotkeys, m_transforms))
        problem = conflict;
    else if (m_refusal)
        problem = m_refusal;
    m_error->setText(problem.value_or(QString()));
    m_error->setVisible(problem.has_value());
    m_save->setEnabled(!problem && !m_checking);
    m_save->setText(m_checking ? u"Checking…"_s : u"Save"_s);
}

void HotkeyRecorderDialog::save()
{
    if (m_checking || !chordHasModifier(m_recorded))
        return;
    // Set before the probe starts, because without a probe the answer comes inside the call; set
    // afterwards, the flag would stay true and Save disabled.
    m_checking = true;
    render();
    const KeyChord chord = m_recorded;
    probeChord(m_probe, chord, this, [this, chord](std::optional<QString> refusal) {
        m_checking = false;
        // Say Ctrl+Alt+A is being checked when Ctrl+Alt+B is recorded: the answer for A is
        // ignored, even a good one, and the dialog stays open with B, which has to be saved anew.
        if (chord != m_recorded) {
            render(); // another chord was recorded meanwhile; it needs its own check
            return;
        }
        if (refusal) {
            m_refusal = refusal;
            settings_trace::step(u"refused "_s + *refusal);
            render();
            return;
        }
        m_outcome = Outcome::saved;
        accept();
    });
}

// With existing set the dialog edits: the transform is fixed, and only the chord and the skip
// option can change. Without it no transform is chosen and no chord recorded, and Save stays
// disabled until both are given.
TransformHotkeyEditorDialog::TransformHotkeyEditorDialog(std::optional<TransformHotkey> existing,
                                                         const KeyChord& globalInUse,
                                                         QList<TransformHotkey> hotkeys,
                                                         QList<TransformDefinition> transforms,
                                                         ChordProbe probe, QWidget* parent)
    : ButtonDialog(parent)
    , m_existing(std::move(existing))
    , m_globalInUse(globalInUse)
    , m_hotkeys(std::move(hotkeys))
    , m_transforms(std::move(transforms))
    , m_probe(std::move(probe))
{
    const bool editing = m_existing.has_value();
    if (editing)
        m_recorded = m_existing->hotKey;
    const QString heading = editing ? u"Edit transform hotkey"_s : u"Add transform hotkey"_s;
    setObjectName(u"transformHotkeyDialog"_s);
    setWindowTitle(heading);
    setAccessibleName(heading);
    setFixedWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* title = new QLabel(heading);
    title->setProperty("textStyle", u"titleMedium"_s);
    layout->addWidget(title);

    auto* pickerLabel = new QLabel(u"Transform"_s);
    pickerLabel->setProperty("textStyle", u"labelLarge"_s);
    layout->addWidget(pickerLabel);
    m_picker = new QComboBox;
    m_picker->setObjectName(u"transformPicker"_s);
    m_picker->setAccessibleName(u"Transform"_s);
    m_picker->setEditable(true);
    m_picker->setInsertPolicy(QComboBox::NoInsert);
    m_picker->lineEdit()->setPlaceholderText(u"Choose a transform"_s);
    // The field the focus lands in is the combo box's own line edit: it carries the name.
    m_picker->lineEdit()->setAccessibleName(u"Transform"_s);
    // When editing, the hotkey's own transform id is passed along, since findData() below has to
    // find it; if the list lacked it, the index would be -1 and Save would stay disabled.
    m_pickable = hotkey_rules::pickableTransforms(m_transforms, m_hotkeys,
                                                  editing ? m_existing->transformId : QString());
    for (const TransformDefinition& transform : std::as_const(m_pickable))
        m_picker->addItem(transform.name, transform.id);
    // Matches anywhere in the name, ignoring case: "MAR" finds "Summarize". This needs the popup,
    // as inline completion can only extend what was typed.
    m_picker->completer()->setFilterMode(Qt::MatchContains);
    m_picker->completer()->setCompletionMode(QCompleter::PopupCompletion);
    m_picker->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    // Its list is a window of its own: it needs a ground of its own, not the lists' clear one.
    m_picker->completer()->popup()->setProperty("popupList", true);
    m_picker->completer()->popup()->setObjectName(u"transformCompletions"_s);
    // A combo box selects its first item by itself when filled; -1 undoes that when adding, so the
    // placeholder shows and no transform is taken by accident.
    m_picker->setCurrentIndex(editing ? m_picker->findData(m_existing->transformId) : -1);
    m_picker->setEnabled(!editing);
    pickerLabel->setBuddy(m_picker);
    layout->addWidget(m_picker);

    layout->addWidget(instructionLine());
    m_field = new HotkeyRecorderField(m_recorded, editing);
    layout->addWidget(m_field);
    m_modifierWarning =
        settings_widgets::errorText(QString::fromUtf16(hotkey_rules::kModifierRequired));
    m_modifierWarning->setObjectName(u"modifierWarning"_s);
    layout->addWidget(m_modifierWarning);
    m_error = settings_widgets::errorText();
    m_error->setObjectName(u"hotkeyError"_s);
    layout->addWidget(m_error);

    m_skipPreview = new QCheckBox(u"Skip preview (paste at once)"_s);
    m_skipPreview->setObjectName(u"skipPreview"_s);
    m_skipPreview->setChecked(editing && m_existing->skipPreview);
    layout->addWidget(m_skipPreview);
    m_skipExplanation = settings_widgets::explanation(QString());
    layout->addWidget(m_skipExplanation);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = settings_widgets::textButton(u"Cancel"_s);
    buttons->addWidget(cancel);
    m_save = settings_widgets::filledButton(u"Save"_s);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    setDefaultButton(m_save);
    setTabOrder(m_picker, m_field);
    setTabOrder(m_field, m_skipPreview);
    setTabOrder(m_skipPreview, m_save);
    setTabOrder(m_save, cancel);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &TransformHotkeyEditorDialog::save);
    // Both signals are needed: typing changes the text while the index may stay, and moving
    // between two entries of equal name changes only the index.
    connect(m_picker, &QComboBox::currentIndexChanged, this, [this] { render(); });
    connect(m_picker, &QComboBox::currentTextChanged, this, [this] { render(); });
    connect(m_field, &HotkeyRecorderField::chordRecorded, this, [this](const KeyChord& chord) {
        m_recorded = chord;
        m_refusal.reset();
        render();
    });
    if (!editing)
        m_picker->setFocus();
    render();
}

// While someone types, the index can still point at the last pick. Its text is compared with the
// field, so "Summariz" left from "Summarize" gives an empty id, which means no transform is chosen
// and keeps Save disabled.
QString TransformHotkeyEditorDialog::selectedId() const
{
    const int index = m_picker->currentIndex();
    if (index < 0 || m_picker->itemText(index) != m_picker->currentText())
        return {};
    return m_picker->itemData(index).toString();
}

std::optional<QString> TransformHotkeyEditorDialog::conflict() const
{
    return hotkey_rules::transformConflict(m_recorded, selectedId(), m_globalInUse, m_hotkeys,
                                           m_transforms);
}

void TransformHotkeyEditorDialog::render()
{
    const QString id = selectedId();
    const bool hasModifier = m_recorded && chordHasModifier(*m_recorded);
    // Shown only once a chord is recorded, so an empty field gets no warning. It has its own label
    // and can appear beside a message in m_error.
    m_modifierWarning->setVisible(m_recorded && !hasModifier);
    std::optional<QString> problem = conflict();
    if (!problem && m_refusal)
        problem = m_refusal;
    m_error->setText(problem.value_or(QString()));
    m_error->setVisible(problem.has_value());
    bool requiresArgument = false;
    for (const TransformDefinition& transform : std::as_const(m_pickable)) {
        if (transform.id == id)
            requiresArgument = transform.requiresArgument;
    }
    m_skipExplanation->setText(
        requiresArgument
            ? u"Apply the result as soon as it's ready instead of waiting in the preview. This "
              u"transform asks for input first, so it will still prompt before running."_s
            : u"Apply the result as soon as it's ready instead of waiting in the preview. "
              u"Instant transforms paste straight back without opening the palette."_s);
    m_save->setEnabled(!id.isEmpty() && hasModifier && !problem && !m_checking);
    m_save->setText(m_checking ? u"Checking…"_s : u"Save"_s);
}

void TransformHotkeyEditorDialog::save()
{
    const QString id = selectedId();
    if (m_checking || id.isEmpty() || !m_recorded || !chordHasModifier(*m_recorded) || conflict())
        return;
    m_checking = true;
    render();
    const KeyChord chord = *m_recorded;
    probeChord(m_probe, chord, this, [this, chord, id](std::optional<QString> refusal) {
        m_checking = false;
        // The chord or the transform changed during the check, so the answer no longer fits what
        // is on screen; nothing is saved and Save must be pressed again.
        if (!m_recorded || chord != *m_recorded || id != selectedId()) {
            render();
            return;
        }
        if (refusal) {
            m_refusal = refusal;
            render();
            return;
        }
        // The id and chord are the ones that were checked; the checkbox is read only now, so a
        // change made during the check counts. The result is set before accept(), so it is there
        // when the dialog closes.
        m_result = TransformHotkey{id, chord, m_skipPreview->isChecked()};
        accept();
    });
}
