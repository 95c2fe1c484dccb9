// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/transform_hotkey.h"
#include "app/providers/state_holder.h"

#include <QFuture>
#include <QList>
#include <QSet>

class PreferencesStore;

// Per-transform hotkey assignments, at most one per transform id, persisted as a JSON
// array.
class TransformHotkeysNotifier : public ValueHolder<QList<TransformHotkey>> {
public:
    explicit TransformHotkeysNotifier(PreferencesStore& store);

    std::optional<TransformHotkey> assignmentFor(const QString& transformId) const;
    // Replaces the assignment of that transform in place, or appends a new one.
    QFuture<void> setFor(const TransformHotkey& assignment);
    QFuture<void> remove(const QString& transformId);
    // Keeps only the assignments of known transforms; writes only when one was dropped.
    QFuture<void> pruneUnknown(const QSet<QString>& knownIds);

private:
    QFuture<void> persist(QList<TransformHotkey> assignments);

    PreferencesStore& m_store;
};
