// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/language_catalog.h"

using namespace Qt::StringLiterals;

// Keeps the fixed table of translation languages, builds their labels and looks entries up by
// code. The table is created on the first call to all() and shared from then on; byCode scans it
// in order and returns a copy of the entry it finds. defaultCodeForLocale goes through byCode too,
// so apart from its own answer for Chinese it can return only codes that are in the table.
QString Language::displayLabel() const
{
    if (englishName == nativeName)
        return englishName;
    return englishName + u" ("_s + nativeName + u')';
}

namespace LanguageCatalog {

const QList<Language>& all()
{
    static const QList<Language> languages{
        {u"en"_s, u"English"_s, u"English"_s},
        {u"es"_s, u"Spanish"_s, u"Español"_s},
        {u"fr"_s, u"French"_s, u"Français"_s},
        {u"de"_s, u"German"_s, u"Deutsch"_s},
        {u"it"_s, u"Italian"_s, u"Italiano"_s},
        {u"pt"_s, u"Portuguese"_s, u"Português"_s},
        {u"nl"_s, u"Dutch"_s, u"Nederlands"_s},
        {u"pl"_s, u"Polish"_s, u"Polski"_s},
        {u"sv"_s, u"Swedish"_s, u"Svenska"_s},
        {u"da"_s, u"Danish"_s, u"Dansk"_s},
        {u"no"_s, u"Norwegian"_s, u"Norsk"_s},
        {u"fi"_s, u"Finnish"_s, u"Suomi"_s},
        {u"cs"_s, u"Czech"_s, u"Čeština"_s},
        {u"el"_s, u"Greek"_s, u"Ελληνικά"_s},
        {u"ro"_s, u"Romanian"_s, u"Română"_s},
        {u"hu"_s, u"Hungarian"_s, u"Magyar"_s},
        {u"tr"_s, u"Turkish"_s, u"Türkçe"_s},
        {u"ru"_s, u"Russian"_s, u"Русский"_s},
        {u"uk"_s, u"Ukrainian"_s, u"Українська"_s},
        {u"ar"_s, u"Arabic"_s, u"العربية"_s},
        {u"he"_s, u"Hebrew"_s, u"עברית"_s},
        {u"hi"_s, u"Hindi"_s, u"हिन्दी"_s},
        {u"th"_s, u"Thai"_s, u"ไทย"_s},
        {u"vi"_s, u"Vietnamese"_s, u"Tiếng Việt"_s},
        {u"id"_s, u"Indonesian"_s, u"Bahasa Indonesia"_s},
        {u"ja"_s, u"Japanese"_s, u"日本語"_s},
        {u"ko"_s, u"Korean"_s, u"한국어"_s},
        {u"zh-Hans"_s, u"Chinese (Simplified)"_s, u"简体中文"_s},
        {u"zh-Hant"_s, u"Chinese (Traditional)"_s, u"繁體中文"_s},
    };
    return languages;
}

std::optional<Language> byCode(QStringView code)
{
    for (const Language& language : all()) {
        if (language.code == code)
            return language;
    }
    return std::nullopt;
}

std::optional<QString> defaultCodeForLocale(QStringView languageCode)
{
    const QString lower = languageCode.toString().toLower();
    // Needs its own case because the table has no plain "zh", just the two script variants.
    if (lower == u"zh")
        return u"zh-Hans"_s;
    // Matches the whole code, so this expects the language part alone: "PT" is lower-cased and
    // gives "pt", while "pt-BR" gives nothing.
    if (const auto language = byCode(lower))
        return language->code;
    return std::nullopt;
}

} // namespace LanguageCatalog
