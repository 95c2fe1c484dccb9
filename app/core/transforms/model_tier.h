// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The model class an AI transform asks for; the model configuration decides which model
// serves each tier. Stored by value name.
enum class ModelTier {
    light,
    standard,
    advanced,
};

namespace model_tier {

const QList<ModelTier>& all();
QString label(ModelTier tier);
QString valueName(ModelTier tier);
std::optional<ModelTier> fromValueName(QStringView name);

} // namespace model_tier
