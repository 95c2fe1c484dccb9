#include "app/core/transforms/model_tier.h"

using namespace Qt::StringLiterals;

namespace model_tier {

const QList<ModelTier>& all()
{
    static const QList<ModelTier> tiers{ModelTier::light, ModelTier::standard, ModelTier::advanced};
    return tiers;
}

QString label(ModelTier tier)
{
    switch (tier) {
    case ModelTier::light:
        return u"Light"_s;
    case ModelTier::standard:
        return u"Standard"_s;
    case ModelTier::advanced:
        return u"Advanced"_s;
    }
    Q_UNREACHABLE();
    return QString();
}

QString valueName(ModelTier tier)
{
    switch (tier) {
    case ModelTier::light:
        return u"light"_s;
    case ModelTier::standard:
        return u"standard"_s;
    case ModelTier::advanced:
        return u"advanced"_s;
    }
    Q_UNREACHABLE();
    return QString();
}

std::optional<ModelTier> fromValueName(QStringView name)
{
    for (const ModelTier tier : all()) {
        if (valueName(tier) == name)
            return tier;
    }
    return std::nullopt;
}

} // namespace model_tier
