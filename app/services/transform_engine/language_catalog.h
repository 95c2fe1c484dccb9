// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// A translation target: its code (as stored in the settings), English and native names.
struct Language {
    QString code;
    QString englishName;
    QString nativeName;

    // "Spanish (Español)", or just "English" when both names are the same.
    QString displayLabel() const;
};

// The 29 languages offered for translation, in display order.
namespace LanguageCatalog {

const QList<Language>& all();

// Exact, case-sensitive match on the code.
std::optional<Language> byCode(QStringView code);

// The language for a system locale's language code: "zh" means Simplified Chinese,
// otherwise the lower-cased code itself when it is in the list.
std::optional<QString> defaultCodeForLocale(QStringView languageCode);

} // namespace LanguageCatalog
