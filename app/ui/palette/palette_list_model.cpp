// SPDX-License-Identifier: MIT
#include "app/ui/palette/palette_list_model.h"

#include <QFont>
#include <QFontMetrics>
#include <QSize>

using namespace Qt::StringLiterals;

PaletteListModel::PaletteListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void PaletteListModel::setList(const PaletteTransformList& list, bool rowsChanged)
{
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
        if (!entries.at(row).isHeader() && entries.at(row).index == transformIndex)
            return int(row);
    }
    return -1;
}

int PaletteListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_list ? 0 : int(m_list->entries().size());
}

QVariant PaletteListModel::data(const QModelIndex& index, int role) const
{
    if (!m_list || !index.isValid() || index.row() >= m_list->entries().size())
        return {};
    const PaletteEntry& entry = m_list->entries().at(index.row());
    if (role == Qt::SizeHintRole) {
        // One height for every row (two lines of text), so the view lays out hundreds of
        // rows without measuring each.
        const QFontMetrics metrics{QFont()};
        return QSize(0, metrics.lineSpacing() * 2 + 10);
    }
    if (entry.isHeader()) {
        if (role == Qt::DisplayRole)
            return PaletteTransformList::headerText(entry);
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 0.85);
            return font;
        }
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: {
        const PaletteTransformList::Row row = m_list->row(entry);
        const QString text = (row.pinMark ? u"★ "_s : QString()) + row.name +
                             (row.aiBadge ? u"   ✦ AI"_s : QString()) + u"\n"_s +
                             row.categoryLabel + u" · "_s + row.description;
        return text;
    }
    case Qt::ToolTipRole:
        return m_list->transforms().at(entry.index).description;
    case kTransformIndexRole:
        return int(entry.index);
    default:
        return {};
    }
}

Qt::ItemFlags PaletteListModel::flags(const QModelIndex& index) const
{
    if (!m_list || !index.isValid() || index.row() >= m_list->entries().size() ||
        m_list->entries().at(index.row()).isHeader())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
