// SPDX-License-Identifier: MIT
#include "app/ui/models/full_window_sidebar.h"

#include "app/providers/app_settings_notifier.h"
#include "app/providers/ordered_set_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_list_holders.h"

#include <QFutureWatcher>

#include <algorithm>

using namespace Qt::StringLiterals;

// Keeps the rows of the transform list and the keyboard cursor in them, and turns keys and taps
// into actions. A change in the filtered transforms, query, pins or expanded groups rebuilds the
// rows, pulls the cursor back into range and emits changed; user actions mostly write to those
// holders and let the rebuild follow. Focus, scrolling and clearing the search field are only
// requested through signals, for the view to carry out. The holders are kept by reference and must
// outlive this object.
FullWindowSidebar::FullWindowSidebar(FilteredTransformsHolder& filtered, SearchQueryNotifier& query,
                                     PinnedTransformsNotifier& pinned,
                                     ExpandedGroupsNotifier& expanded,
                                     SelectedTransformIdNotifier& selected,
                                     AppSettingsNotifier& settings, QObject* parent)
    : QObject(parent)
    , m_filtered(filtered)
    , m_query(query)
    , m_pinned(pinned)
    , m_expanded(expanded)
    , m_selected(selected)
    , m_settings(settings)
{
    for (StateHolder* source :
         {static_cast<StateHolder*>(&m_filtered), static_cast<StateHolder*>(&m_query),
          static_cast<StateHolder*>(&m_pinned), static_cast<StateHolder*>(&m_expanded)})
        connect(source, &StateHolder::changed, this, &FullWindowSidebar::rebuild);
    // The selection affects only the highlight, so the rows need no rebuild.
    connect(&m_selected, &StateHolder::changed, this, &FullWindowSidebar::changed);
    rebuild();
}

FullWindowSidebar::FullWindowSidebar(StateContainer& state, QObject* parent)
    : FullWindowSidebar(state.filteredTransformsProvider(), state.searchQueryProvider(),
                        state.pinnedTransformsProvider(), state.expandedGroupsProvider(),
                        state.selectedTransformIdProvider(), state.appSettingsProvider(), parent)
{
}

bool FullWindowSidebar::searching() const
{
    return !m_query.value().isEmpty();
}

std::optional<QString> FullWindowSidebar::emptyText() const
{
    if (m_rows.isEmpty())
        return u"No matching transforms"_s;
    return std::nullopt;
}

bool FullWindowSidebar::isHighlighted(qsizetype row) const
{
    if (row < 0 || row >= m_rows.size())
        return false;
    const NavRow& navRow = m_rows.at(row);
    // With the list focused, the cursor row alone is lit, header or not; otherwise the selected
    // transform's row is and headers never are. With the cursor on row 3 and the selection on row
    // 5, focus lights 3 and its loss lights 5.
    if (m_listHasFocus || navRow.isHeader())
        return m_listHasFocus && row == m_cursorIndex;
    return m_selected.value() == navRow.transform->id;
}

bool FullWindowSidebar::isPinned(qsizetype row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).isHeader())
        return false;
    return m_pinned.contains(m_rows.at(row).transform->id);
}

TransformListTile FullWindowSidebar::tile(qsizetype row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).isHeader())
        return {};
    return {*m_rows.at(row).transform, isHighlighted(row), isPinned(row), false};
}

void FullWindowSidebar::setListHasFocus(bool focused)
{
    if (m_listHasFocus == focused)
        return;
    m_listHasFocus = focused;
    emit changed();
}

void FullWindowSidebar::setSearchFieldHasFocus(bool focused)
{
    // Nothing is emitted, as the flag steers the handling of keys and not the look of the rows.
    m_searchFieldHasFocus = focused;
}

void FullWindowSidebar::rebuild()
{
    m_rows = computeRows(m_filtered.value(), searching(), m_expanded.value(), m_pinned.value());
    // If 10 rows shrink to 4, a cursor on 8 moves to 3. With no rows it rests on 0, which is then
    // not a valid row, so users of the cursor check for that first.
    if (m_cursorIndex >= m_rows.size())
        m_cursorIndex = std::max<qsizetype>(0, m_rows.size() - 1);
    if (m_cursorIndex < 0)
        m_cursorIndex = 0;
    emit changed();
}

void FullWindowSidebar::setCursor(qsizetype index)
{
    // The index is stored unchecked, so callers pass one that is in range.
    m_cursorIndex = index;
    emit changed();
}

void FullWindowSidebar::moveCursor(qsizetype delta)
{
    if (m_rows.isEmpty())
        return;
    // Stops at the first and last row instead of wrapping, and a move that goes nowhere emits
    // nothing.
    const qsizetype next = std::clamp<qsizetype>(m_cursorIndex + delta, 0, m_rows.size() - 1);
    if (next == m_cursorIndex)
        return;
    setCursor(next);
    revealCursor();
}

void FullWindowSidebar::revealCursor()
{
    emit revealRequested(m_cursorIndex);
}

void FullWindowSidebar::toggleGroup(const NavRow& header)
{
    // The holder's change rebuilds the rows at once.
    m_expanded.toggle(header.key);
    revealCursor();
}

void FullWindowSidebar::expandAtCursor()
{
    if (!cursorInRows())
        return;
    // A copy, because toggling the group replaces m_rows while the row is still in use.
    const NavRow row = m_rows.at(m_cursorIndex);
    if (!row.isHeader())
        return;
    if (!row.expanded) {
        toggleGroup(row);
        return;
    }
    // The group is already open, so a second press steps onto its first transform, unless the next
    // row is another header.
    const qsizetype next = m_cursorIndex + 1;
    if (next < m_rows.size() && !m_rows.at(next).isHeader())
        moveCursor(1);
}

void FullWindowSidebar::collapseAtCursor()
{
    if (!cursorInRows())
        return;
    const NavRow row = m_rows.at(m_cursorIndex);
    if (row.isHeader()) {
        if (row.expanded)
            toggleGroup(row);
        return;
    }
    // From a transform the cursor climbs to the nearest header above and leaves the group open;
    // another press there closes it.
    for (qsizetype i = m_cursorIndex - 1; i >= 0; --i) {
        if (m_rows.at(i).isHeader()) {
            setCursor(i);
            revealCursor();
            return;
        }
    }
}

void FullWindowSidebar::activateCursor()
{
    if (!cursorInRows())
        return;
    const NavRow row = m_rows.at(m_cursorIndex);
    if (row.isHeader())
        toggleGroup(row);
    else
        apply(*row.transform, true);
}

void FullWindowSidebar::apply(const TransformDefinition& transform, bool refocusWhenDone)
{
    // With no apply function set, nothing runs and no focus is requested either.
    if (!m_apply)
        return;
    QFuture<void> done = m_apply(transform);
    if (!refocusWhenDone)
        return;
    // The watcher dies with the sidebar, so a screen that closed meanwhile gets no focus.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        emit focusListRequested();
    });
    // Set after connecting, so that a future which has already finished is still noticed.
    watcher->setFuture(done);
}

void FullWindowSidebar::expandAllGroups()
{
    const QList<TransformDefinition>& filtered = m_filtered.value();
    QStringList names;
    // The pinned group is named only if a transform in the filtered list is pinned. The categories
    // follow, each once, in order of first appearance.
    if (std::any_of(filtered.cbegin(), filtered.cend(),
                    [this](const TransformDefinition& t) { return m_pinned.contains(t.id); }))
        names.append(NavRow::pinnedKey());
    for (const TransformDefinition& t : filtered) {
        const QString name = transform_category::valueName(t.category);
        if (!names.contains(name))
            names.append(name);
    }
    m_expanded.setExpanded(names);
}

void FullWindowSidebar::collapseAllGroups()
{
    m_expanded.collapseAll();
}

void FullWindowSidebar::clearSearch()
{
    emit searchFieldClearRequested();
    m_query.reset();
    // Comes after the reset, whose rebuild would otherwise keep the old cursor position in the
    // full list.
    setCursor(0);
}

void FullWindowSidebar::tapRow(qsizetype row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const NavRow navRow = m_rows.at(row);
    if (navRow.isHeader()) {
        // Toggled directly, since toggleGroup would also scroll to the cursor, which may be on a
        // different row.
        m_expanded.toggle(navRow.key);
        return;
    }
    setCursor(row);
    emit focusListRequested();
    // No refocus afterwards, as the focus was already requested above.
    apply(*navRow.transform, false);
}

void FullWindowSidebar::togglePinAt(qsizetype row)
{
    if (row >= 0 && row < m_rows.size() && !m_rows.at(row).isHeader())
        m_pinned.toggle(m_rows.at(row).transform->id);
}

bool FullWindowSidebar::handleListKey(int key, Qt::KeyboardModifiers modifiers, bool keyDown)
{
    if (!keyDown)
        return false;
    const bool vimMode = m_settings.value().vimModeEnabled;
    const bool plain = !(
        modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier));
    // Letters act as commands only without modifiers and outside the search field, where they have
    // to remain typed text.
    const bool vimKeys = vimMode && plain && !m_searchFieldHasFocus;

    // In vim mode Escape leaves the search field first and clears the query on a later press; it
    // counts as used even with nothing to clear.
    if (key == Qt::Key_Escape && vimMode) {
        if (m_searchFieldHasFocus)
            emit focusListRequested();
        else if (searching())
            clearSearch();
        return true;
    }
    if (key == Qt::Key_I && vimKeys) {
        emit focusSearchFieldRequested();
        return true;
    }
    if (m_rows.isEmpty())
        return false;
    if (key == Qt::Key_Down || (key == Qt::Key_J && vimKeys)) {
        moveCursor(+1);
        return true;
    }
    if (key == Qt::Key_Up || (key == Qt::Key_K && vimKeys)) {
        moveCursor(-1);
        return true;
    }
    // In the search field Left and Right are left unhandled, so they can move the text cursor; Up
    // and Down move the list's cursor even from there.
    if ((key == Qt::Key_Right || (key == Qt::Key_L && vimKeys)) && !m_searchFieldHasFocus) {
        expandAtCursor();
        return true;
    }
    if ((key == Qt::Key_Left || (key == Qt::Key_H && vimKeys)) && !m_searchFieldHasFocus) {
        collapseAtCursor();
        return true;
    }
    // The main Enter key; the keypad's Enter is a different key.
    if (key == Qt::Key_Return) {
        activateCursor();
        return true;
    }
    return false;
}
