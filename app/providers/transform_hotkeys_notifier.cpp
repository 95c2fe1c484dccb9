// SPDX-License-Identifier: MIT
#include "app/providers/transform_hotkeys_notifier.h"

#include "app/providers/stored_json_list.h"

#include <QFuture>

// Keeps the hotkey assignments in memory and in the preferences store. The stored list is read
// once, at construction, and lookups then use memory. An edit works on a copy and hands it to
// persist(), which publishes it before writing it.
TransformHotkeysNotifier::TransformHotkeysNotifier(PreferencesStore& store)
    : ValueHolder(readStoredList<TransformHotkey>(store, prefs::transformHotkeys))
    , m_store(store)
{
}

std::optional<TransformHotkey>
TransformHotkeysNotifier::assignmentFor(const QString& transformId) const
{
    for (const TransformHotkey& assignment : value()) {
        if (assignment.transformId == transformId)
            return assignment;
    }
    return std::nullopt;
}

QFuture<void> TransformHotkeysNotifier::setFor(const TransformHotkey& assignment)
{
    QList<TransformHotkey> next = value();
    bool found = false;
    // There is no break: if the stored text held duplicates of an id, each of them is overwritten.
    for (TransformHotkey& existing : next) {
        if (existing.transformId == assignment.transformId) {
            existing = assignment;
            found = true;
        }
    }
    if (!found)
        next.append(assignment);
    return persist(std::move(next));
}

QFuture<void> TransformHotkeysNotifier::remove(const QString& transformId)
{
    QList<TransformHotkey> next = value();
    next.removeIf([&](const TransformHotkey& a) { return a.transformId == transformId; });
    // Runs even when nothing matched, so observers may be told about an equal list.
    return persist(std::move(next));
}

QFuture<void> TransformHotkeysNotifier::pruneUnknown(const QSet<QString>& knownIds)
{
    QList<TransformHotkey> next = value();
    next.removeIf([&](const TransformHotkey& a) { return !knownIds.contains(a.transformId); });
    // Elements are only removed above, so equal sizes mean an unchanged list.
    if (next.size() == value().size())
        return QtFuture::makeReadyFuture();
    return persist(std::move(next));
}

QFuture<void> TransformHotkeysNotifier::persist(QList<TransformHotkey> assignments)
{
    replace(std::move(assignments));
    // Writes value() because the argument has been moved from.
    return writeStoredList(m_store, prefs::transformHotkeys, value());
}
