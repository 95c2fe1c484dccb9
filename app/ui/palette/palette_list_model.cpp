// SPDX-License-Identifier: MIT
#include "app/ui/palette/palette_list_model.h"

#include <QSize>

using namespace Qt::StringLiterals;

// Presents the palette's entries, headers and transforms mixed in one flat sequence, to an item
// view. The list it holds is empty until setList is first called, and until then it reports no
// rows and lookups give -1 or null. data and flags find their entry through entryAt, which checks
// the range, while rowOf goes the other way, from a transform index to a row.
PaletteListModel::PaletteListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void PaletteListModel::setList(const PaletteTransformList& list, bool rowsChanged)
{
    // The first call resets even when rowsChanged is false, because the view has been told of no
    // rows yet. Later, false means a silent swap with no signal, so the caller must pass true
    // whenever the entries differ.
    if (!rowsChanged && m_list) {
        m_list = list;
        return;
    }
    beginResetModel();
    m_list = list;
    endResetModel();
}

int PaletteListModel::rowOf(qsizetype transformIndex) const
{
    if (!m_list)
        return -1;
    const QList<PaletteEntry>& entries = m_list->entries();
    for (qsizetype row = 0; row < entries.size(); ++row) {
        // Headers take up rows as well: with a header in row 0 and transform 0 in row 1, rowOf(0)
        // gives 1.
        if (!entries.at(row).isHeader() && entries.at(row).index == transformIndex)
            return int(row);
    }
    return -1;
}

const PaletteEntry* PaletteListModel::entryAt(int row) const
{
    if (!m_list || row < 0 || row >= m_list->entries().size())
        return nullptr;
    return &m_list->entries().at(row);
}

int PaletteListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and rows have no children.
    return parent.isValid() || !m_list ? 0 : int(m_list->entries().size());
}

QVariant PaletteListModel::data(const QModelIndex& index, int role) const
{
    const PaletteEntry* entry = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!entry)
        return {};
    if (role == Qt::SizeHintRole) {
        // Two heights only, known without measuring, so hundreds of rows lay out at once.
        return QSize(0, int(PaletteTransformList::entryHeight(*entry)));
    }
    if (entry->isHeader()) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return PaletteTransformList::headerText(*entry);
        case kHeaderRole:
            return true;
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        return m_list->row(*entry).name;
    case Qt::AccessibleTextRole: {
        const PaletteTransformList::Row row = m_list->row(*entry);
        return QString(row.name + u", "_s + row.categoryLabel +
                       (row.aiBadge ? u", AI"_s : QString()) + u": "_s + row.description);
    }
    case kTransformIndexRole:
        return int(entry->index);
    case kHeaderRole:
        return false;
    default:
        return {};
    }
}

Qt::ItemFlags PaletteListModel::flags(const QModelIndex& index) const
{
    const PaletteEntry* entry = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!entry || entry->isHeader())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
