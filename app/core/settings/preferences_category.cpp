// SPDX-License-Identifier: MIT
#include "app/core/settings/preferences_category.h"

#include "app/core/enum_table.h"

namespace preferences_category {
namespace {

// One table ties each settings page to its value name and label, and the lookups below read only
// that table, so a new page needs a row here and a larger size.
constexpr EnumTable<PreferencesCategory, 5> kCategories{{{
    {PreferencesCategory::general, u"general", u"General"},
    {PreferencesCategory::ai, u"ai", u"AI Models"},
    {PreferencesCategory::transforms, u"transforms", u"Transforms"},
    {PreferencesCategory::hotkeys, u"hotkeys", u"Hotkeys"},
    {PreferencesCategory::usage, u"usage", u"Usage"},
}}};

} // namespace

const QList<PreferencesCategory>& all()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QList<PreferencesCategory> categories = kCategories.values();
    return categories;
}

QString valueName(PreferencesCategory category)
{
    return kCategories.name(category);
}

QString label(PreferencesCategory category)
{
    return kCategories.label(category);
}

std::optional<PreferencesCategory> fromValueName(QStringView name)
{
    return kCategories.fromName(name);
}

} // namespace preferences_category
