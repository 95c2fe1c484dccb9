// SPDX-License-Identifier: MIT
#include "app/providers/ordered_set_notifier.h"

#include "app/core/settings/preferences_store.h"

namespace {

// The list without repeats, first occurrences kept.
QStringList distinct(const QStringList& items)
{
    QStringList result;
    for (const QString& item : items) {
        if (!result.contains(item))
            result.append(item);
    }
    return result;
}

} // namespace

// Repeats in the stored list are dropped from the value, but nothing is written back here. The key
// is kept by reference, so it must outlive the holder.
OrderedSetNotifier::OrderedSetNotifier(PreferencesStore& store,
                                       const PreferenceKey<QStringList>& key)
    : ValueHolder(distinct(store.value(key)))
    , m_store(store)
    , m_key(key)
{
}

QFuture<void> OrderedSetNotifier::toggle(const QString& item)
{
    QStringList next = value();
    // removeOne() both tests and removes; one removal is enough because the list has no repeats.
    // Toggling a in [a, b] gives [b], and toggling it again gives [b, a].
    if (!next.removeOne(item))
        next.append(item);
    return persist(std::move(next));
}

// Does not drop repeats itself, so callers must pass a distinct list, as setExpanded() does.
QFuture<void> OrderedSetNotifier::persist(QStringList items)
{
    replace(std::move(items));
    return m_store.set(m_key, value());
}

PinnedTransformsNotifier::PinnedTransformsNotifier(PreferencesStore& store)
    : OrderedSetNotifier(store, prefs::pinnedTransformIds)
{
}

ExpandedGroupsNotifier::ExpandedGroupsNotifier(PreferencesStore& store)
    : OrderedSetNotifier(store, prefs::sidebarExpandedGroups)
{
}

QFuture<void> ExpandedGroupsNotifier::setExpanded(const QStringList& names)
{
    return persist(distinct(names));
}

QFuture<void> ExpandedGroupsNotifier::collapseAll()
{
    return persist({});
}
