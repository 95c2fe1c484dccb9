// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/transform_engine/language_catalog.h"
#include "app/services/transform_engine/reference_file.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of the custom-transform editor, the linked-file views and the language picker,
// apart from their widgets.
namespace preset_editor_rules {

inline constexpr char16_t kFollowFileWording[] = u"Follow the instructions in the reference file.";

// Trimmed; a leading "Custom:" (any case) is dropped, since the list adds it.
QString normalizeName(const QString& text);
// Both the name and the instruction have more than white space.
bool canSave(const QString& name, const QString& instruction);
// The instruction after importing a file's text: the current one without trailing white
// space, a blank line and the trimmed file text; just the file text when it was empty.
QString importedInstruction(const QString& current, const QString& fileText);

// A line of the linked-file row or the chip, and whether it reports a problem.
struct FileLine {
    QString text;
    bool problem = false;
};

// The row's detail line for a check result (none: not checked yet).
FileLine linkedFileDetail(const std::optional<ReferenceFileStatus>& status);
// The chip's text: the full path until the check returns, then the file's name and its
// size or what is wrong.
FileLine referenceChipText(const QString& path, const std::optional<ReferenceFileStatus>& status);

// The catalogue's languages not yet chosen whose English name, native name or code
// contains the trimmed, lower-cased query; all of them for an empty query.
QList<Language> pickableLanguages(const QStringList& chosen, const QString& query);
// The chips of the stored codes, in stored order; codes the catalogue lacks are left out.
QList<Language> chosenLanguages(const QStringList& codes);

} // namespace preset_editor_rules
