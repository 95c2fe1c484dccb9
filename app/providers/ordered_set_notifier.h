// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/preference_keys.h"
#include "app/providers/state_holder.h"

#include <QFuture>
#include <QStringList>

class PreferencesStore;

// A set of strings that keeps insertion order, persisted as a list: the pinned
// transforms and the expanded sidebar groups. The stored list is read when the holder
// is created (the store is already in memory, so there is no empty interim state).
class OrderedSetNotifier : public ValueHolder<QStringList> {
public:
    OrderedSetNotifier(PreferencesStore& store, const PreferenceKey<QStringList>& key);

    bool contains(const QString& item) const { return value().contains(item); }
    // Removes the item if present, otherwise appends it.
    QFuture<void> toggle(const QString& item);

protected:
    QFuture<void> persist(QStringList items);

private:
    PreferencesStore& m_store;
    const PreferenceKey<QStringList>& m_key;
};

class PinnedTransformsNotifier : public OrderedSetNotifier {
public:
    explicit PinnedTransformsNotifier(PreferencesStore& store);
};

class ExpandedGroupsNotifier : public OrderedSetNotifier {
public:
    explicit ExpandedGroupsNotifier(PreferencesStore& store);

    QFuture<void> setExpanded(const QStringList& names);
    QFuture<void> collapseAll();
};
