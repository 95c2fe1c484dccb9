// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/ai_provider.h"
#include "halvark_core/ai/discovery/model_discovery_service.h"
#include "halvark_core/ai/model_catalog.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class PricingCatalog;

// The model picker's list: the discovered models that match the search, each with its
// price from the catalogue and whether it is the tier's current model. A new query or a
// new listing resets the model, so a keystroke costs one pass over the names.
class ModelPickerListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SubtitleRole, // the id when it differs from the name, else empty
        PriceRole,    // the price label, empty without one
        CurrentRole,  // the tier's current model
    };

    ModelPickerListModel(AiProvider provider, ModelTierGroup group, const PricingCatalog& catalog,
                         std::optional<QString> currentId, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setModels(QList<DiscoveredModel> models);
    void setQuery(const QString& query);

    bool hasModels() const { return m_loaded; }
    const QList<DiscoveredModel>& models() const { return m_models; }
    const DiscoveredModel& at(int row) const { return m_models.at(m_visible.at(row)); }
    // The row of the current model among the visible ones, or -1.
    // The visible row whose id is exactly the query; -1 when none.
    int exactRow() const;
    int currentRow() const;

    // The trimmed search text when it is not empty and no discovered model has exactly
    // that id: the picker offers it as a custom model id.
    std::optional<QString> customCandidate() const;
    // "42 chat models · price per 1M tokens (input / output)"
    QString footerText() const;

private:
    void refilter();

    AiProvider m_provider;
    ModelTierGroup m_group;
    const PricingCatalog& m_catalog;
    std::optional<QString> m_currentId;
    QList<DiscoveredModel> m_models;
    QList<std::pair<QString, QString>> m_folded; // each model's id and name, lower-cased
    QList<int> m_visible;
    QString m_query; // trimmed
    bool m_loaded = false;
};
