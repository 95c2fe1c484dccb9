// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui/models/palette_transform_list.h"

#include <QAbstractListModel>

#include <optional>

// The palette list for a list view: rows are made when the view asks for them, so a
// new query costs a model reset rather than building every row up front. The delegate
// reads each entry's Row from the PaletteTransformList it holds.
class PaletteListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kTransformIndexRole = Qt::UserRole;
    static constexpr int kHeaderRole = Qt::UserRole + 1;

    explicit PaletteListModel(QObject* parent = nullptr);

    // A new list: the view is reset. The same rows with another selection: nothing to do.
    void setList(const PaletteTransformList& list, bool rowsChanged);
    // The view row of a transform index (its first listing), or -1.
    int rowOf(qsizetype transformIndex) const;
    const std::optional<PaletteTransformList>& list() const { return m_list; }
    // The entry of a view row (a header or a transform).
    const PaletteEntry* entryAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::optional<PaletteTransformList> m_list;
};
