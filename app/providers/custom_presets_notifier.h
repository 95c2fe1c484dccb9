// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/presets/custom_preset.h"
#include "app/providers/state_holder.h"

#include <QFuture>
#include <QList>

#include <functional>

class PreferencesStore;

// The user's saved instructions, in order of creation, persisted as a JSON array.
class CustomPresetsNotifier : public ValueHolder<QList<CustomPreset>> {
public:
    using Clock = std::function<qint64()>; // microseconds since the Unix epoch

    explicit CustomPresetsNotifier(PreferencesStore& store, Clock clock = {});

    // Mints an id, trims name and instruction, appends and persists; returns the preset.
    CustomPreset add(const QString& name, const QString& instruction,
                     const std::optional<QString>& referenceFile, ModelTier tier,
                     QFuture<void>* written = nullptr);
    // Replaces every preset with that id in place (appends nothing) and persists.
    QFuture<void> update(const CustomPreset& preset);
    // Removes every preset with that id and persists.
    QFuture<void> remove(const QString& id);
    // The distinct reference files of all presets, in first-seen order.
    QStringList linkedReferenceFiles() const;

private:
    QFuture<void> persist(QList<CustomPreset> presets);
    QString mintId() const;

    PreferencesStore& m_store;
    Clock m_clock;
};
