// SPDX-License-Identifier: MIT
#include "app/core/transforms/transform_category.h"

#include "app/core/enum_table.h"

namespace transform_category {
namespace {

// Ties each category to its stored name and its label in one table, which the list and the lookups
// both ways read, while isAi sorts the categories by a switch of its own. A new category therefore
// needs a row here, with the table's size raised, and a case in isAi.
constexpr EnumTable<TransformCategory, 10> kCategories{{{
    {TransformCategory::caseConversion, u"caseConversion", u"Case Conversion"},
    {TransformCategory::formatting, u"formatting", u"Formatting & Cleanup"},
    {TransformCategory::encoding, u"encoding", u"Encoding"},
    {TransformCategory::developer, u"developer", u"Developer Tools"},
    {TransformCategory::markdown, u"markdown", u"Markdown"},
    {TransformCategory::toneStyle, u"toneStyle", u"Tone & Style"},
    {TransformCategory::writingAssistance, u"writingAssistance", u"Writing Assistance"},
    {TransformCategory::structure, u"structure", u"Structure"},
    {TransformCategory::translation, u"translation", u"Translation"},
    {TransformCategory::custom, u"custom", u"Custom"},
}}};

} // namespace

const QList<TransformCategory>& all()
{
    // Built on the first call and kept from then on, so callers can hold the returned reference.
    static const QList<TransformCategory> categories = kCategories.values();
    return categories;
}

QString label(TransformCategory category)
{
    return kCategories.label(category);
}

QString valueName(TransformCategory category)
{
    return kCategories.name(category);
}

std::optional<TransformCategory> fromValueName(QStringView name)
{
    return kCategories.fromName(name);
}

bool isAi(TransformCategory category)
{
    // There is no default label, so a compiler that checks enum switches can point out a category
    // not yet sorted.
    switch (category) {
    case TransformCategory::caseConversion:
    case TransformCategory::formatting:
    case TransformCategory::encoding:
    case TransformCategory::developer:
    case TransformCategory::markdown:
        return false;
    case TransformCategory::toneStyle:
    case TransformCategory::writingAssistance:
    case TransformCategory::structure:
    case TransformCategory::translation:
    case TransformCategory::custom:
        return true;
    }
    // Reaching this is undefined behaviour, so the argument must be one of the enumerators.
    Q_UNREACHABLE();
    return false;
}

} // namespace transform_category
