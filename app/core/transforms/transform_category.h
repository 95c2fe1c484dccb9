// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The groups transforms are listed under, in the order the views show them. Stored and
// exchanged by value name ("caseConversion"), never by label or index.
enum class TransformCategory {
    caseConversion,
    formatting,
    encoding,
    developer,
    markdown,
    toneStyle,
    writingAssistance,
    structure,
    translation,
    custom,
};

namespace transform_category {

const QList<TransformCategory>& all();
QString label(TransformCategory category);
QString valueName(TransformCategory category);
std::optional<TransformCategory> fromValueName(QStringView name);
bool isAi(TransformCategory category);

} // namespace transform_category
