// SPDX-License-Identifier: MIT
#include "app/ui/preferences/custom_preset_editor_dialog.h"

#include "app/ui/components/segmented_button.h"
#include "app/ui/models/preset_editor_rules.h"
#include "halvark_core/settings/settings_trace.h"
#include "halvark_core/settings/settings_widgets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds the form for a custom transform and keeps it in step with a few optional fields: the
// linked path, its last known status and the two error texts. Edits and finished file operations
// change those fields first and then call render() for texts, visibility and the save button, or
// renderReference() when the linked file's row must change too. Picking, reading and checking
// files are asynchronous, so their answers can come late and are tested against the dialog's life
// or current path before use. submit() fills m_result and accepts.
constexpr int kContentWidth = 520;

QLabel* fieldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("textStyle", u"labelLarge"_s);
    return label;
}

// A plain-text field from 3 to 8 lines high.
class InstructionEdit : public QPlainTextEdit {
public:
    InstructionEdit()
    {
        // Tab moves on to the next control instead of typing a tab into the instruction.
        setTabChangesFocus(true);
        const int line = fontMetrics().lineSpacing();
        setMinimumHeight(3 * line + 16);
        setMaximumHeight(8 * line + 16);
    }
    QSize sizeHint() const override
    {
        const int line = fontMetrics().lineSpacing();
        // One line still asks for the height of 3, and twelve lines ask for 8; with a line spacing
        // of 16 that is 64 and 144 pixels, the same as the limits set above.
        const int lines = std::clamp(document()->lineCount(), 3, 8);
        return QSize(kContentWidth, lines * line + 16);
    }
};

} // namespace

// The widgets are filled before their signals are connected, because render() touches labels and
// buttons that are created further down. The calls at the end then bring the form to its first
// state.
CustomPresetEditorDialog::CustomPresetEditorDialog(std::optional<CustomPreset> existing,
                                                   ReferenceFilePicker pickFile, QWidget* parent)
    : ButtonDialog(parent)
    , m_pickFile(std::move(pickFile))
{
    const bool editing = existing.has_value();
    const QString heading = editing ? u"Edit custom transform"_s : u"New custom transform"_s;
    setObjectName(u"customPresetEditor"_s);
    setWindowTitle(heading);
    setAccessibleName(heading);
    // Only the path is known at this point; the file's status stays empty until the check started
    // at the end of the constructor answers.
    if (editing)
        m_referencePath = existing->referenceFile;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 20, 0, 16);
    outer->setSpacing(12);
    auto* title = new QLabel(heading);
    title->setProperty("textStyle", u"titleMedium"_s);
    title->setContentsMargins(24, 0, 24, 0);
    outer->addWidget(title);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    // The 24-pixel margins on both sides leave exactly kContentWidth for the fields.
    content->setFixedWidth(kContentWidth + 48);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 4, 24, 4);
    layout->setSpacing(6);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // Name.
    auto* nameLabel = fieldLabel(u"Name"_s);
    layout->addWidget(nameLabel);
    m_name = new QLineEdit(editing ? existing->name : QString());
    m_name->setObjectName(u"presetName"_s);
    m_name->setAccessibleName(u"Name"_s);
    m_name->setPlaceholderText(u"e.g. Rewrite in my voice"_s);
    nameLabel->setBuddy(m_name);
    layout->addWidget(m_name);
    auto* nameHelp = settings_widgets::explanation(u"Appears in the list as \"Custom: <name>\""_s);
    layout->addWidget(nameHelp);
    layout->addSpacing(8);

    // Instruction.
    auto* instructionLabel = fieldLabel(u"Instruction"_s);
    layout->addWidget(instructionLabel);
    m_instruction = new InstructionEdit;
    m_instruction->setObjectName(u"presetInstruction"_s);
    m_instruction->setAccessibleName(u"Instruction"_s);
    m_instruction->setPlaceholderText(u"e.g. Rewrite the text in a warm, first-person voice, "
                                      u"keeping the meaning and any lists intact."_s);
    m_instruction->setPlainText(editing ? existing->instruction : QString());
    instructionLabel->setBuddy(m_instruction);
    layout->addWidget(m_instruction);
    m_importErrorLabel = settings_widgets::errorText();
    m_importErrorLabel->setObjectName(u"importError"_s);
    // Caps a long message at about three lines so it can't push the rest of the form down.
    m_importErrorLabel->setMaximumHeight(3 * m_importErrorLabel->fontMetrics().lineSpacing() + 4);
    layout->addWidget(m_importErrorLabel);

    auto* instructionActions = new QHBoxLayout;
    m_followFile = settings_widgets::textButton(
        u"Use \""_s + QString::fromUtf16(preset_editor_rules::kFollowFileWording) + u"\""_s);
    m_followFile->setObjectName(u"useFollowFileWording"_s);
    instructionActions->addWidget(m_followFile);
    instructionActions->addStretch();
    m_import = settings_widgets::textButton(u"Import from file…"_s, IconName::importFile);
    m_import->setObjectName(u"importFromFile"_s);
    m_import->setToolTip(u"Copies the file's text into the instruction once. Later edits to the "
                         u"file are not picked up — to keep them in sync, link it as a reference "
                         u"file below instead."_s);
    instructionActions->addWidget(m_import);
    layout->addLayout(instructionActions);
    layout->addSpacing(8);

    // Reference file.
    layout->addWidget(fieldLabel(u"Reference file"_s));
    // Holds the "Link file…" row and, once a file is linked, the LinkedFileRow below it;
    // renderReference() shows one or the other.
    m_referenceBox = new QVBoxLayout;
    m_referenceBox->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_referenceBox);
    m_link = settings_widgets::outlinedButton(IconName::attach, u"Link file…"_s);
    m_link->setObjectName(u"linkFile"_s);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(m_link);
    linkRow->addStretch();
    m_referenceBox->addLayout(linkRow);
    m_linkErrorLabel = settings_widgets::errorText();
    m_linkErrorLabel->setObjectName(u"linkError"_s);
    layout->addWidget(m_linkErrorLabel);
    layout->addWidget(settings_widgets::explanation(
        u"Optional. Linked, not copied: the file is read again every time this transform runs, "
        u"so you can keep editing it — a glossary, a style guide, examples — without touching "
        u"the transform. Markdown (.md) or plain text (.txt), up to "_s +
        formatFileSize(kReferenceFileLimit) + u"."_s));
    layout->addWidget(settings_widgets::explanation(
        u"Want the whole instruction to live in the file? Link it and set the instruction to "
        u"\""_s +
        QString::fromUtf16(preset_editor_rules::kFollowFileWording) + u"\""_s));
    layout->addSpacing(8);

    // Model tier.
    auto* tierLabel = fieldLabel(u"Model tier"_s);
    layout->addWidget(tierLabel);
    QList<SegmentedButton::Segment> tiers;
    for (ModelTier tier : model_tier::all())
        tiers.append({model_tier::label(tier), QIcon()});
    m_tier = new SegmentedButton(tiers);
    m_tier->setObjectName(u"tierSelector"_s);
    m_tier->setAccessibleName(u"Model tier"_s);
    // The segments were added in the order of model_tier::all(), so an index means the same tier
    // here and in submit(). A new transform starts on the standard tier.
    m_tier->setSelectedIndex(
        int(model_tier::all().indexOf(editing ? existing->tier : ModelTier::standard)));
    auto* tierRow = new QHBoxLayout;
    tierRow->addWidget(m_tier);
    tierRow->addStretch();
    layout->addLayout(tierRow);
    layout->addStretch();

    // Actions.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 0, 24, 0);
    buttons->addStretch();
    auto* cancel = settings_widgets::textButton(u"Cancel"_s);
    cancel->setObjectName(u"cancel"_s);
    buttons->addWidget(cancel);
    m_save = settings_widgets::filledButton(editing ? u"Save"_s : u"Add"_s);
    m_save->setObjectName(u"submit"_s);
    // Return in the name field moves to the instruction, so that key must not also make this
    // button eligible as the dialog's default.
    m_save->setAutoDefault(false);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, this, &CustomPresetEditorDialog::render);
    // The keyboard's next action moves on from the name to the instruction.
    connect(m_name, &QLineEdit::returnPressed, this,
            [this] { m_instruction->setFocus(Qt::TabFocusReason); });
    // An import error speaks of the last attempt, so any edit of the instruction clears it.
    connect(m_instruction, &QPlainTextEdit::textChanged, this, [this] {
        m_importError.reset();
        render();
    });
    connect(m_followFile, &QPushButton::clicked, this, [this] {
        m_instruction->setPlainText(QString::fromUtf16(preset_editor_rules::kFollowFileWording));
    });
    connect(m_import, &QPushButton::clicked, this, &CustomPresetEditorDialog::importFile);
    connect(m_link, &QPushButton::clicked, this, &CustomPresetEditorDialog::linkFile);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &CustomPresetEditorDialog::submit);

    resize(kContentWidth + 48, 640);
    m_name->setFocus();
    renderReference();
    render();
    refreshReferenceStatus();
}

// Derives texts, visibility and the save button afresh from the fields and the current input, so
// it can be called after any change and as often as needed. It leaves the linked file's row alone;
// that is renderReference()'s work.
void CustomPresetEditorDialog::render()
{
    const QString instruction = m_instruction->toPlainText();
    // The ready-made wording refers to a linked file and would replace what is typed, so it is
    // offered only with a file linked and a blank instruction.
    m_followFile->setVisible(m_referencePath.has_value() && instruction.trimmed().isEmpty());
    m_importErrorLabel->setText(m_importError.value_or(QString()));
    m_importErrorLabel->setVisible(m_importError.has_value());
    m_linkErrorLabel->setText(m_linkError.value_or(QString()));
    m_linkErrorLabel->setVisible(m_linkError.has_value());
    m_save->setEnabled(preset_editor_rules::canSave(m_name->text(), instruction));
}

// Replaces the row instead of updating it, because the path and status are handed over when it is
// constructed. Call it after either of them changes; it ends with render(), so no second call is
// needed.
void CustomPresetEditorDialog::renderReference()
{
    if (m_row) {
        m_referenceBox->removeWidget(m_row);
        // Deferred, since the call may come from the row's own remove button, whose click is still
        // being handled; deleting the row at once would destroy the sender under its handler.
        m_row->deleteLater();
        m_row = nullptr;
    }
    m_link->setVisible(!m_referencePath);
    if (m_referencePath) {
        m_row = new LinkedFileRow(
            *m_referencePath, m_referenceStatus, [this] { linkFile(); }, [this] { unlinkFile(); });
        m_referenceBox->addWidget(m_row);
        // A new row joins the end of the tab chain, so its buttons are moved to follow the import
        // button each time it is rebuilt.
        setTabOrder(m_import, m_row->changeButton());
        setTabOrder(m_row->changeButton(), m_row->removeButton());
    }
    render();
}

// Starts a check of the linked file and rebuilds the row when the answer arrives. Until then the
// row shows whatever status is held, which is none for a newly linked file.
void CustomPresetEditorDialog::refreshReferenceStatus()
{
    if (!m_referencePath)
        return;
    // A copy that travels with the check, to be compared with the path linked when the answer
    // comes. If a.md is replaced by b.md meanwhile, the answer for a.md no longer matches.
    const QString path = *m_referencePath;
    // The check ends on a worker and may outlive the dialog: its answer is handed to the UI
    // thread without a context object, and dropped there if the dialog has gone.
    QPointer<CustomPresetEditorDialog> guard(this);
    checkReferenceFile(path).then([guard, path](const ReferenceFileStatus& status) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, path, status] {
                // A check for a file that has been replaced or unlinked meanwhile is dropped.
                if (!guard || guard->m_referencePath != path)
                    return;
                guard->m_referenceStatus = status;
                guard->renderReference();
            },
            Qt::QueuedConnection);
    });
}

void CustomPresetEditorDialog::linkFile()
{
    QPointer<CustomPresetEditorDialog> self(this);
    m_pickFile(this).then(this, [self](const std::optional<QString>& path) {
        // No path means the picker was cancelled: the link and any error shown stay as they were.
        if (!self || !path)
            return;
        const QString chosen = *path;
        // Read once to refuse what a run would refuse; the previous link stays meanwhile.
        readReferenceFile(chosen)
            .then(self,
                  [self, chosen](const QString&) {
                      // The text that was read is ignored; only the success of the read counts.
                      // The status is cleared with the path so the new file isn't shown with the
                      // old one's, and the fresh check starts after the row has been rebuilt.
                      self->m_referencePath = chosen;
                      self->m_referenceStatus.reset();
                      self->m_linkError.reset();
                      settings_trace::step(u"file linked"_s);
                      self->renderReference();
                      self->refreshReferenceStatus();
                  })
            .onFailed(self, [self](const ReferenceFileException& error) {
                settings_trace::step(u"file refused"_s);
                // The path is untouched, so an earlier link survives a refused file. The error
                // stays until a link succeeds or the file is unlinked, and render() is enough
                // because the row hasn't changed.
                self->m_linkError = error.shortMessage();
                self->render();
            });
    });
}

// Clearing the path also makes any check still running worthless, as its path no longer matches.
void CustomPresetEditorDialog::unlinkFile()
{
    m_referencePath.reset();
    m_referenceStatus.reset();
    m_linkError.reset();
    renderReference();
    // The pressed button disappears with its row, so the focus goes to the link button, which
    // renderReference() has just made visible again.
    m_link->setFocus(Qt::OtherFocusReason);
}

// Copies a file's text into the instruction without keeping its path, so the linked reference file
// is not affected.
void CustomPresetEditorDialog::importFile()
{
    QPointer<CustomPresetEditorDialog> self(this);
    m_pickFile(this).then(this, [self](const std::optional<QString>& path) {
        if (!self || !path)
            return;
        readReferenceFile(*path)
            .then(self,
                  [self](const QString& text) {
                      // The current instruction is passed along with the file's text, and the
                      // shared rule decides what the field holds afterwards.
                      const QString instruction = preset_editor_rules::importedInstruction(
                          self->m_instruction->toPlainText(), text);
                      self->m_instruction->setPlainText(instruction);
                      self->m_importError.reset();
                      self->render();
                  })
            .onFailed(self, [self](const ReferenceFileException& error) {
                // A refused file leaves the instruction as it was; the message lasts until the
                // next edit or a successful import.
                self->m_importError = error.shortMessage();
                self->render();
            });
    });
}

// Checks the cleaned values again rather than relying on the button's state, then stores the
// result before accept(), so that whoever is told of the acceptance can already read result().
void CustomPresetEditorDialog::submit()
{
    const QString name = preset_editor_rules::normalizeName(m_name->text());
    const QString instruction = m_instruction->toPlainText().trimmed();
    // Possible when the name was only "custom:".
    if (name.isEmpty() || instruction.isEmpty())
        return;
    // With nothing selected an index of -1 becomes 0, the first tier, instead of reading outside
    // the list.
    const int tierIndex = std::max(0, m_tier->selectedIndex());
    m_result = Result{instruction, name, m_referencePath, model_tier::all().at(tierIndex)};
    accept();
}
