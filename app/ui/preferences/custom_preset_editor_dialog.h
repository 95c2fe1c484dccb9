// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/presets/custom_preset.h"
#include "app/services/transform_engine/reference_file.h"
#include "app/ui/preferences/reference_file_views.h"
#include "halvark_core/settings/button_dialog.h"

#include <optional>

// Declares the dialog in which a custom transform is created or changed, together with the Result
// it hands back. The caller passes an existing preset or none, plus the function that picks files,
// and reads result() after the dialog has been accepted. Linking and importing finish
// asynchronously, so the effect of linkFile() or importFile() isn't visible when the call returns.
class LinkedFileRow;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class SegmentedButton;

// "New custom transform" / "Edit custom transform": name, instruction, an optional linked
// reference file and the model tier. Nothing is stored here: the caller stores the result.
class CustomPresetEditorDialog : public ButtonDialog {
    Q_OBJECT

public:
    // The instruction comes trimmed, the name normalized, and neither is empty. Both are QStrings
    // filled by position, so swapping them would still compile.
    struct Result {
        QString instruction;
        QString name;
        std::optional<QString> referenceFilePath;
        ModelTier tier = ModelTier::standard;
    };

    CustomPresetEditorDialog(std::optional<CustomPreset> existing, ReferenceFilePicker pickFile,
                             QWidget* parent = nullptr);

    // Empty until a submit succeeds, and so also after a cancel.
    const std::optional<Result>& result() const { return m_result; }

    QLineEdit* nameField() const { return m_name; }
    QPlainTextEdit* instructionField() const { return m_instruction; }
    QLabel* importError() const { return m_importErrorLabel; }
    QPushButton* followFileButton() const { return m_followFile; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* linkButton() const { return m_link; }
    // Null while no file is linked. The row is replaced at every rebuild, so don't keep the
    // pointer.
    LinkedFileRow* linkedFileRow() const { return m_row; }
    QLabel* linkError() const { return m_linkErrorLabel; }
    SegmentedButton* tierSelector() const { return m_tier; }
    QPushButton* saveButton() const { return m_save; }
    const std::optional<QString>& referencePath() const { return m_referencePath; }

    // Links a file (the picker, then a read to validate it); also "Change…".
    void linkFile();
    void unlinkFile();
    void importFile();

private:
    void refreshReferenceStatus();
    void renderReference();
    void render();
    void submit();

    ReferenceFilePicker m_pickFile;
    std::optional<QString> m_referencePath;
    // Empty while the check of the linked file hasn't answered yet.
    std::optional<ReferenceFileStatus> m_referenceStatus;
    std::optional<QString> m_linkError;
    std::optional<QString> m_importError;
    std::optional<Result> m_result;

    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_instruction = nullptr;
    QLabel* m_importErrorLabel = nullptr;
    QPushButton* m_followFile = nullptr;
    QPushButton* m_import = nullptr;
    QVBoxLayout* m_referenceBox = nullptr;
    QPushButton* m_link = nullptr;
    LinkedFileRow* m_row = nullptr;
    QLabel* m_linkErrorLabel = nullptr;
    SegmentedButton* m_tier = nullptr;
    QPushButton* m_save = nullptr;
};
