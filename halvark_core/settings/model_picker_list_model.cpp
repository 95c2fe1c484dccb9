// SPDX-License-Identifier: MIT
#include "halvark_core/settings/model_picker_list_model.h"

#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/settings/provider_settings_rules.h"

using namespace Qt::StringLiterals;

// Serves the listed models that match the search text to a view, one row each. Rows are indirect:
// m_visible holds positions in the full list, so filtering moves no model data, and at() follows a
// position back to its model. setModels and setQuery both lead to refilter, which rebuilds the
// positions inside a model reset, so either may be called first. Prices are not stored here but
// looked up in the catalogue whenever they are asked for, so the catalogue, held by reference,
// must outlive this object.
ModelPickerListModel::ModelPickerListModel(AiProvider provider, ModelTierGroup group,
                                           const PricingCatalog& catalog,
                                           std::optional<QString> currentId, QObject* parent)
    : QAbstractListModel(parent)
    , m_provider(provider)
    , m_group(group)
    , m_catalog(catalog)
    , m_currentId(std::move(currentId))
{
    // Prices merged or reloaded while the picker is open show at once.
    connect(&catalog, &PricingCatalog::changed, this, [this] {
        // An empty list has no last row to name, so nothing is announced then.
        if (!m_visible.isEmpty())
            emit dataChanged(index(0), index(int(m_visible.size()) - 1), {PriceRole});
    });
}

int ModelPickerListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant ModelPickerListModel::data(const QModelIndex& index, int role) const
{
    // An index past the end stops here, because at() looks the row up without a check.
    if (!index.isValid() || index.row() >= m_visible.size())
        return {};
    const DiscoveredModel& model = at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return model.displayName;
    case IdRole:
        return model.id;
    case SubtitleRole:
        return model.id == model.displayName ? QString() : model.id;
    case PriceRole:
        return provider_settings::priceLabel(m_catalog, m_provider, model.id, m_group);
    // Without a current model the optional is empty and equals no id, so no row is ticked.
    case CurrentRole:
        return m_currentId == model.id;
    case Qt::AccessibleTextRole: {
        QString text = model.displayName;
        if (model.id != model.displayName)
            text += u", "_s + model.id;
        const QString price =
            provider_settings::priceLabel(m_catalog, m_provider, model.id, m_group);
        if (!price.isEmpty())
            text += u", "_s + price;
        if (m_currentId == model.id)
            text += u", current model"_s;
        return text;
    }
    case Qt::ToolTipRole:
        return model.id;
    default:
        return {};
    }
}

void ModelPickerListModel::setModels(QList<DiscoveredModel> models)
{
    m_models = std::move(models);
    // The folded pairs share their positions with m_models, which refilter relies on, so the two
    // are always rebuilt together.
    m_folded.clear();
    m_folded.reserve(m_models.size());
    for (const DiscoveredModel& model : m_models)
        m_folded.append({model.id.toLower(), model.displayName.toLower()});
    // Set for an empty listing too: hasModels() tells that a listing has arrived, not that it has
    // entries.
    m_loaded = true;
    refilter();
}

void ModelPickerListModel::setQuery(const QString& query)
{
    // A space typed at either end leaves the trimmed text as it was, so the view is not reset for
    // it.
    const QString trimmed = query.trimmed();
    if (trimmed == m_query)
        return;
    m_query = trimmed;
    refilter();
}

void ModelPickerListModel::refilter()
{
    beginResetModel();
    m_visible.clear();
    // If the first and third of three models match, m_visible becomes {0, 2} and row 1 means the
    // model at position 2. An empty needle keeps every model, in listing order.
    const QString needle = m_query.toLower();
    for (int i = 0; i < m_folded.size(); ++i) {
        // The id and the name are matched separately, never across the two.
        const auto& [id, name] = m_folded.at(i);
        if (needle.isEmpty() || id.contains(needle) || name.contains(needle))
            m_visible.append(i);
    }
    endResetModel();
}

// Also -1 when the current model is listed but the search hides it.
int ModelPickerListModel::currentRow() const
{
    if (!m_currentId)
        return -1;
    for (int row = 0; row < m_visible.size(); ++row) {
        if (m_models.at(m_visible.at(row)).id == *m_currentId)
            return row;
    }
    return -1;
}

// Case counts here, unlike in the filter: the query "ABC" leaves a model "abc" visible but gives
// no exact row.
int ModelPickerListModel::exactRow() const
{
    if (m_query.isEmpty())
        return -1;
    for (int row = 0; row < m_visible.size(); ++row) {
        if (m_models.at(m_visible.at(row)).id == m_query)
            return row;
    }
    return -1;
}

std::optional<QString> ModelPickerListModel::customCandidate() const
{
    if (m_query.isEmpty())
        return std::nullopt;
    for (const DiscoveredModel& model : m_models) {
        if (model.id == m_query)
            return std::nullopt;
    }
    return m_query;
}

QString ModelPickerListModel::footerText() const
{
    const bool image = m_group == ModelTierGroup::image;
    QString text =
        QString::number(m_models.size()) + (image ? u" image models"_s : u" chat models"_s);
    // One priced model is enough for the price note, so the loop stops at the first. The count
    // above covers the whole listing, not just the matches.
    for (const DiscoveredModel& model : m_models) {
        if (!provider_settings::priceLabel(m_catalog, m_provider, model.id, m_group).isEmpty()) {
            text += image ? u" · price per generated image"_s
                          : u" · price per 1M tokens (input / output)"_s;
            break;
        }
    }
    return text;
}
