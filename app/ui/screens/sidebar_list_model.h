// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QStringList>

class FullWindowSidebar;
struct NavRow;

// The full window's sidebar rows for a list view. When only the highlight moved the rows
// are repainted; when the rows themselves changed (a group opened, a search) the view is
// reset.
class SidebarListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kHeaderHeight = 36;
    static constexpr int kRowHeight = 48;

    explicit SidebarListModel(FullWindowSidebar& sidebar, QObject* parent = nullptr);

    FullWindowSidebar& sidebar() const { return m_sidebar; }
    const NavRow* rowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void refresh();

    FullWindowSidebar& m_sidebar;
    QStringList m_shown;
};
