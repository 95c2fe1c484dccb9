// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/presets/custom_preset.h"
#include "app/ui/preferences/reference_file_views.h"

#include <QFrame>
#include <QHash>
#include <QWidget>

// Declares the tile for one custom transform and the page that lists such tiles beside the
// translation languages. The page gives a tile its preset and listens to its two request signals;
// the tile changes no stored data itself. The page keeps what it last drew, so that a redraw
// touches little.
class AppSettingsNotifier;
class CustomPresetsNotifier;
class ElidedLabel;
class FlowLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ReferenceFileChip;

// One custom transform in the list: its name, the start of its instruction, the chip of
// its linked file, and Edit and Delete.
class PresetTile : public QFrame {
    Q_OBJECT

public:
    explicit PresetTile(const CustomPreset& preset, QWidget* parent = nullptr);

    void setPreset(const CustomPreset& preset);
    const CustomPreset& preset() const { return m_preset; }
    QLabel* title() const { return m_title; }
    ElidedLabel* instruction() const { return m_instruction; }
    // Null while the preset links no file, and a new object when a link is cleared and set again,
    // so do not keep the pointer.
    ReferenceFileChip* chip() const { return m_chip; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* deleteButton() const { return m_delete; }

signals:
    void editRequested(const CustomPreset& preset);
    void deleteRequested(const CustomPreset& preset);

private:
    CustomPreset m_preset;
    QLabel* m_title = nullptr;
    ElidedLabel* m_instruction = nullptr;
    ReferenceFileChip* m_chip = nullptr;
    QVBoxLayout* m_texts = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_delete = nullptr;
};

// The Transforms page: the user's custom transforms and the translation languages.
class TransformsSettingsView : public QWidget {
    Q_OBJECT

public:
    TransformsSettingsView(CustomPresetsNotifier& presets, AppSettingsNotifier& settings,
                           ReferenceFilePicker pickFile, QWidget* parent = nullptr);

    QPushButton* addPresetButton() const { return m_addPreset; }
    QLabel* noPresetsText() const { return m_noPresets; }
    QList<PresetTile*> tiles() const;
    QPushButton* addLanguageButton() const { return m_addLanguage; }
    QLabel* noLanguagesText() const { return m_noLanguages; }
    // The language chips' labels, in order.
    QStringList languageChips() const;
    // Null when there is no chip at this index; the pointer is good until the chips are rebuilt.
    QWidget* languageChip(int index) const;

    void addPreset();
    void editPreset(const CustomPreset& preset);
    void deletePreset(const CustomPreset& preset);
    void addLanguage();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void renderPresets();
    void renderLanguages();
    void removeLanguage(const QString& code);

    CustomPresetsNotifier& m_presets;
    AppSettingsNotifier& m_settings;
    // Passed on to the preset editors; the page does not call it itself.
    ReferenceFilePicker m_pickFile;
    QPushButton* m_addPreset = nullptr;
    QLabel* m_noPresets = nullptr;
    QWidget* m_tileList = nullptr;
    QVBoxLayout* m_tileLayout = nullptr;
    // By preset id, without order; the layout holds the order.
    QHash<QString, PresetTile*> m_tiles;
    QPushButton* m_addLanguage = nullptr;
    QLabel* m_noLanguages = nullptr;
    QWidget* m_chips = nullptr;
    FlowLayout* m_chipLayout = nullptr;
    // The codes the chips were last built from, compared to skip needless rebuilds.
    QStringList m_shownLanguages;
    // Set by a preset change, cleared by renderPresets; while hidden it makes the next showEvent
    // redraw.
    bool m_presetsStale = false;
};
