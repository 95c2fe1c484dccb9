// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/key_chord.h"
#include "app/core/records/transform_hotkey.h"
#include "app/core/transforms/transform_definition.h"
#include "halvark_core/settings/button_dialog.h"

#include <QFuture>

#include <functional>
#include <optional>

class HotkeyRecorderField;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// Tries to grab a chord now, failing with a HotkeyRegistrationError whose message says why
// (another program holds it). The dialogs ask before they save.
using ChordProbe = std::function<QFuture<void>(const KeyChord&)>;

// "Set global hotkey": records a chord; Save (only with a modifier, and only once the chord
// could be grabbed), Reset to default, or Cancel.
class HotkeyRecorderDialog : public ButtonDialog {
    Q_OBJECT

public:
    enum class Outcome { none, saved, resetToDefault };

    HotkeyRecorderDialog(const KeyChord& inUse, QList<TransformHotkey> transformHotkeys,
                         QList<TransformDefinition> transforms, ChordProbe probe,
                         QWidget* parent = nullptr);

    Outcome outcome() const { return m_outcome; }
    const KeyChord& chord() const { return m_recorded; }
    HotkeyRecorderField* field() const { return m_field; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* resetButton() const { return m_reset; }
    QLabel* errorLine() const { return m_error; }

private:
    void render();
    void save();

    KeyChord m_recorded;
    QList<TransformHotkey> m_transformHotkeys;
    QList<TransformDefinition> m_transforms;
    ChordProbe m_probe;
    Outcome m_outcome = Outcome::none;
    std::optional<QString> m_refusal; // the last probe's answer for m_recorded
    bool m_checking = false;
    HotkeyRecorderField* m_field = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_reset = nullptr;
};

// "Add transform hotkey" / "Edit transform hotkey": a transform, a chord and whether to
// skip the preview. Save needs a transform, a chord with a modifier, no conflict, and a
// chord the desktop lets us grab.
class TransformHotkeyEditorDialog : public ButtonDialog {
    Q_OBJECT

public:
    TransformHotkeyEditorDialog(std::optional<TransformHotkey> existing,
                                const KeyChord& globalInUse, QList<TransformHotkey> hotkeys,
                                QList<TransformDefinition> transforms, ChordProbe probe,
                                QWidget* parent = nullptr);

    const std::optional<TransformHotkey>& result() const { return m_result; }
    QComboBox* picker() const { return m_picker; }
    HotkeyRecorderField* field() const { return m_field; }
    QCheckBox* skipPreview() const { return m_skipPreview; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* errorLine() const { return m_error; }

private:
    QString selectedId() const;
    std::optional<QString> conflict() const;
    void render();
    void save();

    std::optional<TransformHotkey> m_existing;
    KeyChord m_globalInUse;
    QList<TransformHotkey> m_hotkeys;
    QList<TransformDefinition> m_transforms;
    QList<TransformDefinition> m_pickable;
    ChordProbe m_probe;
    std::optional<KeyChord> m_recorded;
    std::optional<QString> m_refusal;
    bool m_checking = false;
    std::optional<TransformHotkey> m_result;
    QComboBox* m_picker = nullptr;
    HotkeyRecorderField* m_field = nullptr;
    QLabel* m_modifierWarning = nullptr;
    QLabel* m_error = nullptr;
    QCheckBox* m_skipPreview = nullptr;
    QLabel* m_skipExplanation = nullptr;
    QPushButton* m_save = nullptr;
};
