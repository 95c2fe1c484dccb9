#include "app/core/transforms/transform_category.h"

using namespace Qt::StringLiterals;

namespace transform_category {

const QList<TransformCategory>& all()
{
    static const QList<TransformCategory> categories{
        TransformCategory::caseConversion,    TransformCategory::formatting,
        TransformCategory::encoding,          TransformCategory::developer,
        TransformCategory::markdown,          TransformCategory::toneStyle,
        TransformCategory::writingAssistance, TransformCategory::structure,
        TransformCategory::translation,       TransformCategory::custom,
    };
    return categories;
}

QString label(TransformCategory category)
{
    switch (category) {
    case TransformCategory::caseConversion:
        return u"Case Conversion"_s;
    case TransformCategory::formatting:
        return u"Formatting & Cleanup"_s;
    case TransformCategory::encoding:
        return u"Encoding"_s;
    case TransformCategory::developer:
        return u"Developer Tools"_s;
    case TransformCategory::markdown:
        return u"Markdown"_s;
    case TransformCategory::toneStyle:
        return u"Tone & Style"_s;
    case TransformCategory::writingAssistance:
        return u"Writing Assistance"_s;
    case TransformCategory::structure:
        return u"Structure"_s;
    case TransformCategory::translation:
        return u"Translation"_s;
    case TransformCategory::custom:
        return u"Custom"_s;
    }
    Q_UNREACHABLE();
    return QString();
}

QString valueName(TransformCategory category)
{
    switch (category) {
    case TransformCategory::caseConversion:
        return u"caseConversion"_s;
    case TransformCategory::formatting:
        return u"formatting"_s;
    case TransformCategory::encoding:
        return u"encoding"_s;
    case TransformCategory::developer:
        return u"developer"_s;
    case TransformCategory::markdown:
        return u"markdown"_s;
    case TransformCategory::toneStyle:
        return u"toneStyle"_s;
    case TransformCategory::writingAssistance:
        return u"writingAssistance"_s;
    case TransformCategory::structure:
        return u"structure"_s;
    case TransformCategory::translation:
        return u"translation"_s;
    case TransformCategory::custom:
        return u"custom"_s;
    }
    Q_UNREACHABLE();
    return QString();
}

std::optional<TransformCategory> fromValueName(QStringView name)
{
    for (const TransformCategory category : all()) {
        if (valueName(category) == name)
            return category;
    }
    return std::nullopt;
}

bool isAi(TransformCategory category)
{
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
    Q_UNREACHABLE();
    return false;
}

} // namespace transform_category
