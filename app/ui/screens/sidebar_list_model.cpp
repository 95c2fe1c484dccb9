// SPDX-License-Identifier: MIT
#include "app/ui/screens/sidebar_list_model.h"

#include "app/ui/models/full_window_sidebar.h"

#include <QSize>

using namespace Qt::StringLiterals;

namespace {

// What makes a row the same row: its group and state, or its transform.
QString identity(const NavRow& row)
{
    // A header's identity carries its open state and count, so toggling a group or changing its
    // size counts as a new row. Key "k", open, with 3 entries gives "group:k:open:3"; a changed
    // label alone does not alter it.
    if (row.isHeader())
        return u"group:"_s + row.key + (row.expanded ? u":open:"_s : u":shut:"_s) +
               QString::number(row.count);
    return u"row:"_s + row.transform->id;
}

} // namespace

SidebarListModel::SidebarListModel(FullWindowSidebar& sidebar, QObject* parent)
    : QAbstractListModel(parent)
    , m_sidebar(sidebar)
{
    // Filled before connecting, so the first refresh compares against the rows the model already
    // reports.
    for (const NavRow& row : m_sidebar.rows())
        m_shown.append(identity(row));
    connect(&m_sidebar, &FullWindowSidebar::changed, this, &SidebarListModel::refresh);
}

void SidebarListModel::refresh()
{
    QStringList rows;
    rows.reserve(m_sidebar.rows().size());
    for (const NavRow& row : m_sidebar.rows())
        rows.append(identity(row));
    // Compared position by position, so a mere reordering also resets the view.
    if (rows != m_shown) {
        beginResetModel();
        // rowCount() reads m_shown, so it may change only between the begin and end calls.
        m_shown = rows;
        endResetModel();
        return;
    }
    // Repaints every row, because the identities do not tell which one gained or lost the
    // highlight. An empty list has no first index to report.
    if (!m_shown.isEmpty())
        emit dataChanged(index(0), index(int(m_shown.size()) - 1));
}

const NavRow* SidebarListModel::rowAt(int row) const
{
    // Checks both sizes because the sidebar's rows can change before refresh() brings m_shown
    // level. The pointer leads into the sidebar's own rows, so use it at once and do not keep it.
    if (row < 0 || row >= m_sidebar.rows().size() || row >= m_shown.size())
        return nullptr;
    return &m_sidebar.rows().at(row);
}

int SidebarListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant SidebarListModel::data(const QModelIndex& index, int role) const
{
    const NavRow* row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row)
        return {};
    switch (role) {
    case Qt::SizeHintRole:
        return QSize(0, row->isHeader() ? kHeaderHeight : kRowHeight);
    case Qt::DisplayRole:
        return row->isHeader() ? row->label : row->transform->name;
    case Qt::AccessibleTextRole:
        if (row->isHeader()) {
            return u"%1, %2 transforms, %3"_s.arg(row->label)
                .arg(row->count)
                .arg(row->expanded ? u"expanded"_s : u"collapsed"_s);
        }
        return QString(row->transform->name + u": "_s + row->transform->description +
                       (m_sidebar.isPinned(index.row()) ? u", pinned"_s : QString()));
    default:
        return {};
    }
}

Qt::ItemFlags SidebarListModel::flags(const QModelIndex& index) const
{
    // Rows are enabled but not selectable; the highlight is the sidebar's, not the view's
    // selection.
    return index.isValid() && rowAt(index.row()) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
