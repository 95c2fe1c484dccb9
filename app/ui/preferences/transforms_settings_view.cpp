// SPDX-License-Identifier: MIT
#include "app/ui/preferences/transforms_settings_view.h"

#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/ui/components/elided_label.h"
#include "app/ui/components/flow_layout.h"
#include "app/ui/models/preset_editor_rules.h"
#include "app/ui/preferences/custom_preset_editor_dialog.h"
#include "app/ui/preferences/language_picker_dialog.h"
#include "halvark_core/settings/confirm_dialog.h"
#include "halvark_core/settings/prefs_section_header.h"
#include "halvark_core/settings/settings_trace.h"
#include "halvark_core/settings/settings_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Runs the settings page where the user keeps custom transforms and translation languages. Both
// lists are drawn from their notifiers' values: a click opens a dialog without blocking, the
// dialog's finished handler writes the result to the notifier, and its changed signal brings the
// redraw. The page thus does not edit its own tiles or chips after a dialog. Preset tiles are
// reused by id and redrawn lazily while hidden; language chips are rebuilt whole. A tile reports
// clicks with its current preset and leaves the action to the page.
PresetTile::PresetTile(const CustomPreset& preset, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"presetTile"_s);
    setProperty("themeRole", u"card"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(8);
    m_texts = new QVBoxLayout;
    m_texts->setSpacing(2);
    m_title = new QLabel;
    m_title->setObjectName(u"presetTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setProperty("textStyle", u"bodyLarge"_s);
    m_texts->addWidget(m_title);
    m_instruction = new ElidedLabel(2);
    m_instruction->setObjectName(u"presetInstruction"_s);
    m_instruction->setTone(ElidedLabel::Tone::variant);
    m_texts->addWidget(m_instruction);
    row->addLayout(m_texts, 1);
    m_edit = settings_widgets::iconButton(IconName::edit, u"Edit"_s);
    m_edit->setObjectName(u"editPreset"_s);
    row->addWidget(m_edit, 0, Qt::AlignTop);
    m_delete = settings_widgets::iconButton(IconName::remove, u"Delete"_s);
    m_delete->setObjectName(u"deletePreset"_s);
    row->addWidget(m_delete, 0, Qt::AlignTop);
    // m_preset is read at the click, so this one connection keeps sending the current preset after
    // setPreset has replaced it.
    connect(m_edit, &QToolButton::clicked, this, [this] { emit editRequested(m_preset); });
    connect(m_delete, &QToolButton::clicked, this, [this] { emit deleteRequested(m_preset); });
    setPreset(preset);
}

void PresetTile::setPreset(const CustomPreset& preset)
{
    // An empty id marks a tile not filled yet, so the constructor's call is not skipped. Later an
    // equal preset changes nothing, which lets renderPresets call this for unchanged tiles at
    // little cost.
    const bool first = m_preset.id.isEmpty();
    if (!first && preset == m_preset)
        return;
    m_preset = preset;
    m_title->setText(preset.name);
    m_instruction->setText(preset.instruction);
    // Three cases change the chip: a link where none was makes one, another path goes to the chip
    // in place, and a cleared link removes it. An unchanged path is ignored by the chip itself.
    if (preset.referenceFile) {
        if (!m_chip) {
            m_chip = new ReferenceFileChip(*preset.referenceFile);
            m_texts->addWidget(m_chip);
        } else {
            m_chip->setPath(*preset.referenceFile);
        }
    } else if (m_chip) {
        // Deleting the chip also takes it out of the layout and ends its pending check's watcher.
        // The pointer must be cleared, as chip() hands it out and the next call tests it.
        delete m_chip;
        m_chip = nullptr;
    }
    m_edit->setAccessibleDescription(u"Edit "_s + preset.name);
    m_delete->setAccessibleDescription(u"Delete "_s + preset.name);
    setAccessibleName(u"Custom: "_s + preset.name);
}

// Both sections are built in full here, with their empty-list texts; the render methods called at
// the end then decide what is visible. The notifiers are held by reference and must outlive the
// page.
TransformsSettingsView::TransformsSettingsView(CustomPresetsNotifier& presets,
                                               AppSettingsNotifier& settings,
                                               ReferenceFilePicker pickFile, QWidget* parent)
    : QWidget(parent)
    , m_presets(presets)
    , m_settings(settings)
    , m_pickFile(std::move(pickFile))
{
    setObjectName(u"transformsSettings"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(prefsSectionHeader(u"Custom transforms"_s));
    layout->addWidget(settings_widgets::explanation(
        u"Save your own AI instructions as reusable transforms. Each appears in the list under "
        u"Custom as \"Custom: <name>\" — search \"custom\" to find them all. A transform can "
        u"also link a Markdown or text file (a glossary, a style guide) that is read fresh on "
        u"every run."_s));
    layout->addSpacing(12);
    m_noPresets = new QLabel(u"No custom transforms yet."_s);
    m_noPresets->setObjectName(u"noPresets"_s);
    m_noPresets->setProperty("textTone", u"variant"_s);
    layout->addWidget(m_noPresets);
    m_tileList = new QWidget;
    m_tileList->setObjectName(u"presetTiles"_s);
    m_tileLayout = new QVBoxLayout(m_tileList);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    m_tileLayout->setSpacing(8);
    layout->addWidget(m_tileList);
    layout->addSpacing(12);
    m_addPreset = settings_widgets::outlinedButton(IconName::add, u"Add custom transform"_s);
    m_addPreset->setObjectName(u"addPreset"_s);
    connect(m_addPreset, &QPushButton::clicked, this, &TransformsSettingsView::addPreset);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(m_addPreset);
    addRow->addStretch();
    layout->addLayout(addRow);

    layout->addWidget(settings_widgets::sectionDivider());

    layout->addWidget(prefsSectionHeader(u"Translation languages"_s));
    layout->addWidget(settings_widgets::explanation(
        u"Each language you add appears as a \"Translate to …\" transform. Use the "
        u"\"Translate to…\" entry for one-off languages."_s));
    layout->addSpacing(12);
    m_noLanguages = new QLabel(u"No languages added yet."_s);
    m_noLanguages->setObjectName(u"noLanguages"_s);
    m_noLanguages->setProperty("textTone", u"variant"_s);
    layout->addWidget(m_noLanguages);
    m_chips = new QWidget;
    m_chips->setObjectName(u"languageChips"_s);
    m_chipLayout = new FlowLayout(m_chips, 8);
    layout->addWidget(m_chips);
    layout->addSpacing(12);
    m_addLanguage = settings_widgets::outlinedButton(IconName::add, u"Add language"_s);
    m_addLanguage->setObjectName(u"addLanguage"_s);
    connect(m_addLanguage, &QPushButton::clicked, this, &TransformsSettingsView::addLanguage);
    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(m_addLanguage);
    languageRow->addStretch();
    layout->addLayout(languageRow);
    layout->addStretch();

    // Rebuilt from the holders, only while shown; a change while hidden waits for the show.
    connect(&m_presets, &StateHolder::changed, this, [this] {
        m_presetsStale = true;
        if (isVisible())
            renderPresets();
    });
    // Language chips follow at once, even while hidden. The signal also comes for other settings,
    // so renderLanguages compares the codes first.
    connect(&m_settings, &StateHolder::changed, this, &TransformsSettingsView::renderLanguages);
    renderPresets();
    renderLanguages();
}

void TransformsSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_presetsStale)
        renderPresets();
}

// Read from the layout, since m_tiles is a hash without order. Removed tiles have already left the
// layout, even while they wait for deletion.
QList<PresetTile*> TransformsSettingsView::tiles() const
{
    QList<PresetTile*> ordered;
    for (int i = 0; i < m_tileLayout->count(); ++i) {
        if (auto* tile = qobject_cast<PresetTile*>(m_tileLayout->itemAt(i)->widget()))
            ordered.append(tile);
    }
    return ordered;
}

void TransformsSettingsView::renderPresets()
{
    m_presetsStale = false;
    const QList<CustomPreset>& presets = m_presets.value();
    m_noPresets->setVisible(presets.isEmpty());
    m_tileList->setVisible(!presets.isEmpty());
    // Tiles are kept by id: an edit touches one tile, not the whole list.
    QHash<QString, PresetTile*> kept;
    for (int i = 0; i < presets.size(); ++i) {
        const CustomPreset& preset = presets.at(i);
        // take moves the tile out of m_tiles, so what is left there after the loop belongs to
        // presets that are gone. With tiles a, b, c and the new list c, a, the leftover is b.
        PresetTile* tile = m_tiles.take(preset.id);
        if (!tile) {
            tile = new PresetTile(preset);
            connect(tile, &PresetTile::editRequested, this, &TransformsSettingsView::editPreset);
            connect(tile, &PresetTile::deleteRequested, this,
                    &TransformsSettingsView::deletePreset);
        } else {
            tile->setPreset(preset);
        }
        // In that example c is at 2, not 0, and is moved, giving c, a, b; a is then already at 1
        // and stays. A new tile has index -1 and is inserted.
        if (m_tileLayout->indexOf(tile) != i) {
            m_tileLayout->removeWidget(tile);
            m_tileLayout->insertWidget(i, tile);
        }
        kept.insert(preset.id, tile);
    }
    for (PresetTile* gone : std::as_const(m_tiles)) {
        // Out of the layout at once, so tiles() no longer finds it; the widget itself goes when
        // control is back in the event loop.
        m_tileLayout->removeWidget(gone);
        gone->deleteLater();
    }
    m_tiles = kept;
}

void TransformsSettingsView::renderLanguages()
{
    const QStringList& codes = m_settings.value().translationLanguages;
    // With no chips the method runs through, so the first call sets both visibilities even when
    // the list is empty and equals m_shownLanguages.
    if (codes == m_shownLanguages && m_chipLayout->count() > 0)
        return;
    m_shownLanguages = codes;
    // takeAt gives up the item, and deleting an item does not delete its widget, so both are
    // deleted here.
    while (QLayoutItem* item = m_chipLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<Language> languages = preset_editor_rules::chosenLanguages(codes);
    m_noLanguages->setVisible(codes.isEmpty());
    m_chips->setVisible(!languages.isEmpty());
    for (const Language& language : languages) {
        auto* chip = new QFrame;
        chip->setObjectName(u"languageChip"_s);
        chip->setProperty("themeRole", u"chip"_s);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 2, 2, 2);
        row->setSpacing(2);
        auto* label = new QLabel(language.displayLabel());
        label->setTextFormat(Qt::PlainText);
        row->addWidget(label);
        auto* remove =
            settings_widgets::iconButton(IconName::close, u"Remove "_s + language.englishName);
        remove->setIconSize(QSize(14, 14));
        remove->setObjectName(u"removeLanguage"_s);
        // The handler keeps its own copy, as language refers into a list that is gone when this
        // method returns.
        const QString code = language.code;
        connect(remove, &QToolButton::clicked, this, [this, code] { removeLanguage(code); });
        row->addWidget(remove);
        // languageChips() reads this name back as the chip's label.
        chip->setAccessibleName(language.displayLabel());
        m_chipLayout->addWidget(chip);
    }
}

// Counts on the layout holding nothing but chip widgets; a spacer in it would have no widget to
// ask.
QStringList TransformsSettingsView::languageChips() const
{
    QStringList labels;
    for (int i = 0; i < m_chipLayout->count(); ++i)
        labels.append(m_chipLayout->itemAt(i)->widget()->accessibleName());
    return labels;
}

QWidget* TransformsSettingsView::languageChip(int index) const
{
    QLayoutItem* item = m_chipLayout->itemAt(index);
    return item ? item->widget() : nullptr;
}

// Edits a copy and hands it back; the chip goes when the settings signal their change. removeAll
// takes out repeated codes too.
void TransformsSettingsView::removeLanguage(const QString& code)
{
    QStringList codes = m_settings.value().translationLanguages;
    codes.removeAll(code);
    m_settings.setTranslationLanguages(codes);
}

void TransformsSettingsView::addLanguage()
{
    auto* picker = new LanguagePickerDialog(m_settings.value().translationLanguages, window());
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QDialog::finished, this, [this, picker](int) {
        if (!picker->chosenCode())
            return;
        // Read again now, not taken from when the picker opened: the list may have changed
        // meanwhile. A code already in it is not added twice.
        QStringList codes = m_settings.value().translationLanguages;
        if (codes.contains(*picker->chosenCode()))
            return;
        codes.append(*picker->chosenCode());
        m_settings.setTranslationLanguages(codes);
    });
    picker->open();
}

void TransformsSettingsView::addPreset()
{
    auto* editor = new CustomPresetEditorDialog(std::nullopt, m_pickFile, window());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::finished, this, [this, editor](int) {
        // WA_DeleteOnClose deletes the editor later, so its result can still be read here; without
        // a result nothing is added.
        if (const auto& result = editor->result()) {
            m_presets.add(result->name, result->instruction, result->referenceFilePath,
                          result->tier);
            settings_trace::step(u"custom transform added"_s);
        }
    });
    editor->open();
}

void TransformsSettingsView::editPreset(const CustomPreset& preset)
{
    auto* editor = new CustomPresetEditorDialog(preset, m_pickFile, window());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // The preset is captured by value, because the argument refers to the tile's own preset, which
    // can change or go while the editor is open.
    connect(editor, &QDialog::finished, this, [this, editor, preset](int) {
        const auto& result = editor->result();
        if (!result)
            return;
        // Without a path the link is cleared; the id stays, so pins and hotkeys stay on it.
        m_presets.update(preset.copyWith(result->name, result->instruction, result->tier,
                                         result->referenceFilePath,
                                         !result->referenceFilePath.has_value()));
    });
    editor->open();
}

void TransformsSettingsView::deletePreset(const CustomPreset& preset)
{
    auto* confirm =
        new ConfirmDialog(u"Delete custom transform?"_s,
                          u"\""_s + preset.name + u"\" will be removed from your transform list."_s,
                          u"Delete"_s, window());
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    // The id is enough for the removal and is copied, since the preset reference need not outlast
    // the open dialog.
    const QString id = preset.id;
    connect(confirm, &QDialog::finished, this, [this, id](int result) {
        if (result == QDialog::Accepted)
            m_presets.remove(id);
    });
    confirm->open();
}
