// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"
#include "app/ui/models/nav_row.h"
#include "app/ui/models/transform_list_tile.h"

#include <QFuture>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>
#include <utility>

class AppSettingsNotifier;
class ExpandedGroupsNotifier;
class FilteredTransformsHolder;
class PinnedTransformsNotifier;
class SearchQueryNotifier;
class SelectedTransformIdNotifier;
class StateContainer;

// The full window's sidebar without drawing: its rows, the keyboard cursor, which row is
// highlighted, expanding and collapsing groups, and its keys. The view renders rows(),
// reports focus changes and unconsumed key presses, and acts on the requests it signals.
class FullWindowSidebar : public QObject {
    Q_OBJECT

public:
    // The screen's apply operation; the future ends when the run has been handled.
    using ApplyFunction = std::function<QFuture<void>(const TransformDefinition& transform)>;

    static constexpr int kRevealMs = 120;
    static constexpr double kRevealAlignment = 0.5;

    FullWindowSidebar(FilteredTransformsHolder& filtered, SearchQueryNotifier& query,
                      PinnedTransformsNotifier& pinned, ExpandedGroupsNotifier& expanded,
                      SelectedTransformIdNotifier& selected, AppSettingsNotifier& settings,
                      QObject* parent = nullptr);
    explicit FullWindowSidebar(StateContainer& state, QObject* parent = nullptr);

    void setApplyFunction(ApplyFunction apply) { m_apply = std::move(apply); }

    const QList<NavRow>& rows() const { return m_rows; }
    qsizetype cursorIndex() const { return m_cursorIndex; }
    bool listHasFocus() const { return m_listHasFocus; }
    bool searchFieldHasFocus() const { return m_searchFieldHasFocus; }
    bool searching() const;
    // The expand-all and collapse-all buttons are offered only without a query.
    bool showsGroupButtons() const { return !searching(); }
    // The centred text in place of the rows, when nothing matches.
    std::optional<QString> emptyText() const;
    // With the focus in the sidebar the cursor row is highlighted; elsewhere, the row of
    // the selected transform (header rows only as the cursor row).
    bool isHighlighted(qsizetype row) const;
    bool isPinned(qsizetype row) const;
    // The tile of a transform row.
    TransformListTile tile(qsizetype row) const;

    // Focus reported by the view: the sidebar's node or anything inside it, and the search
    // field alone (which sits inside the node).
    void setListHasFocus(bool focused);
    void setSearchFieldHasFocus(bool focused);

    void moveCursor(qsizetype delta);
    void revealCursor();
    void expandAtCursor();
    void collapseAtCursor();
    void activateCursor();
    void expandAllGroups();
    void collapseAllGroups();
    void clearSearch();
    // Pointer actions on a row.
    void tapRow(qsizetype row);
    void togglePinAt(qsizetype row);

    // A key the focused control did not consume; true when handled.
    bool handleListKey(int key, Qt::KeyboardModifiers modifiers, bool keyDown = true);

signals:
    // Rows, cursor, focus or highlight changed: render again.
    void changed();
    // Scroll the row into view at the middle of the viewport (after the next frame).
    void revealRequested(qsizetype row);
    void focusListRequested();
    void focusSearchFieldRequested();
    // The search field's own text must be emptied.
    void searchFieldClearRequested();

private:
    void rebuild();
    bool cursorInRows() const { return m_cursorIndex >= 0 && m_cursorIndex < m_rows.size(); }
    void setCursor(qsizetype index);
    void toggleGroup(const NavRow& header);
    void apply(const TransformDefinition& transform, bool refocusWhenDone);

    FilteredTransformsHolder& m_filtered;
    SearchQueryNotifier& m_query;
    PinnedTransformsNotifier& m_pinned;
    ExpandedGroupsNotifier& m_expanded;
    SelectedTransformIdNotifier& m_selected;
    AppSettingsNotifier& m_settings;
    ApplyFunction m_apply;
    QList<NavRow> m_rows;
    qsizetype m_cursorIndex = 0;
    bool m_listHasFocus = false;
    bool m_searchFieldHasFocus = false;
};
