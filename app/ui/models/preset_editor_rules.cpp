// SPDX-License-Identifier: MIT
#include "app/ui/models/preset_editor_rules.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace preset_editor_rules {

// Makes the decisions behind the custom-transform editor as plain functions: cleaning and checking
// texts, wording the state of a linked file, and filtering languages. The file functions take an
// optional status, and the first test that matches decides the text, so the order of the tests is
// part of the result. Nothing here changes its arguments or keeps state between calls.
QString normalizeName(const QString& text)
{
    QString name = text.trimmed();
    // The test runs on a lower-cased copy, while mid(7) cuts the seven characters of the prefix
    // from the original, so "custom:  My Tone" gives "My Tone". Only one prefix is dropped.
    if (name.toLower().startsWith(u"custom:"_s))
        name = name.mid(7).trimmed();
    return name;
}

bool canSave(const QString& name, const QString& instruction)
{
    return !name.trimmed().isEmpty() && !instruction.trimmed().isEmpty();
}

QString importedInstruction(const QString& current, const QString& fileText)
{
    // Walks back by hand because trimmed() would also strip leading white space, which is kept. A
    // text of white space alone shrinks to nothing, and then no blank line is put before the file
    // text.
    qsizetype end = current.size();
    while (end > 0 && current.at(end - 1).isSpace())
        --end;
    const QString kept = current.left(end);
    const QString added = fileText.trimmed();
    return kept.isEmpty() ? added : kept + u"\n\n"_s + added;
}

FileLine linkedFileDetail(const std::optional<ReferenceFileStatus>& status)
{
    if (!status)
        return {u"Checking…"_s, false};
    if (!status->exists) {
        return {u"File not found — it may have been moved or deleted. Relink or remove it."_s,
                true};
    }
    // Either sign is enough, and a size equal to the limit passes the first test. Size goes before
    // the problems below, so an oversized file marked notText is reported for its size.
    if (status->sizeBytes > kReferenceFileLimit ||
        status->problem == ReferenceFileProblem::tooLarge)
        return {formatFileSize(status->sizeBytes) + u" — larger than the "_s +
                    formatFileSize(kReferenceFileLimit) + u" limit."_s,
                true};
    // Problems a run would fail on that the size does not show.
    if (status->problem == ReferenceFileProblem::notText) {
        return {u"Not a text file — use a Markdown (.md) or plain-text (.txt) file. Relink or "
                u"remove it."_s,
                true};
    }
    if (status->problem == ReferenceFileProblem::unreadable) {
        return {u"Can't be read — it is a folder or a special file, or you may not open it. "
                u"Relink or remove it."_s,
                true};
    }
    return {status->directory() + u" · "_s + formatFileSize(status->sizeBytes), false};
}

FileLine referenceChipText(const QString& path, const std::optional<ReferenceFileStatus>& status)
{
    if (!status)
        return {path, false};
    const QString name = QFileInfo(path).fileName();
    if (!status->exists)
        return {name + u" · not found"_s, true};
    // Here the kind of problem goes before the size, the other way round from linkedFileDetail: an
    // oversized file marked notText reads as not a text file.
    if (status->problem == ReferenceFileProblem::notText)
        return {name + u" · not a text file"_s, true};
    if (status->problem == ReferenceFileProblem::unreadable)
        return {name + u" · can't be read"_s, true};
    // An oversized file keeps the ordinary size text; only the problem flag sets it apart.
    return {name + u" · "_s + formatFileSize(status->sizeBytes),
            status->problem == ReferenceFileProblem::tooLarge ||
                status->sizeBytes > kReferenceFileLimit};
}

QList<Language> pickableLanguages(const QStringList& chosen, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    QList<Language> languages;
    for (const Language& language : LanguageCatalog::all()) {
        // This comparison minds case, unlike the query match below, so chosen codes must be
        // spelled as in the catalogue.
        if (chosen.contains(language.code))
            continue;
        if (!needle.isEmpty() && !language.englishName.toLower().contains(needle) &&
            !language.nativeName.toLower().contains(needle) &&
            !language.code.toLower().contains(needle))
            continue;
        languages.append(language);
    }
    return languages;
}

QList<Language> chosenLanguages(const QStringList& codes)
{
    QList<Language> languages;
    // A code stored twice gives two entries, since the loop does not look at what it has already
    // added.
    for (const QString& code : codes) {
        if (const auto language = LanguageCatalog::byCode(code))
            languages.append(*language);
    }
    return languages;
}

} // namespace preset_editor_rules
