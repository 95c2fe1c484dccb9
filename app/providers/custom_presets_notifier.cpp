// SPDX-License-Identifier: MIT
#include "app/providers/custom_presets_notifier.h"

#include "app/core/settings/preferences_store.h"
#include "app/core/text/text_lines.h"
#include "app/providers/stored_json_list.h"

#include <QSet>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// The first preset of each id: an id names one transform (its pins and hotkeys follow it),
// so a repeat, from a file written elsewhere or a caller's list, is not kept.
QList<CustomPreset> firstOfEachId(QList<CustomPreset> presets)
{
    // The set fills as the list is walked from front to back, so ids a, b, a leave the first a and
    // then b, in their old order.
    QSet<QString> seen;
    presets.removeIf([&seen](const CustomPreset& preset) {
        if (seen.contains(preset.id))
            return true;
        seen.insert(preset.id);
        return false;
    });
    return presets;
}

} // namespace

// Repeats are dropped before the stored list becomes the value. Nothing is written back here, so a
// repeat stays in the store until the next persist(). An empty clock is replaced by the system
// clock in microseconds, so m_clock can be called without a check.
CustomPresetsNotifier::CustomPresetsNotifier(PreferencesStore& store, Clock clock)
    : ValueHolder(firstOfEachId(readStoredList<CustomPreset>(store, prefs::customPresets)))
    , m_store(store)
    , m_clock(clock ? std::move(clock) : Clock([] {
        return qint64(std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count());
    }))
{
}

// Builds the id from the clock and, when a held preset already has it, adds a counter from 2
// upwards: at clock 1000 three presets get custom.preset.1000, custom.preset.1000.2 and
// custom.preset.1000.3. Only the held list is searched, so the id of a removed preset counts as
// free.
QString CustomPresetsNotifier::mintId() const
{
    const QString base = u"custom.preset."_s + QString::number(m_clock());
    const auto taken = [this](const QString& id) {
        return std::any_of(value().begin(), value().end(),
                           [&id](const CustomPreset& p) { return p.id == id; });
    };
    if (!taken(base))
        return base;
    for (int n = 2;; ++n) {
        const QString candidate = base + u'.' + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
}

CustomPreset CustomPresetsNotifier::add(const QString& name, const QString& instruction,
                                        const std::optional<QString>& referenceFile, ModelTier tier,
                                        QFuture<void>* written)
{
    const CustomPreset preset{mintId(), text::trimmed(name).toString(),
                              text::trimmed(instruction).toString(), tier, referenceFile};
    QList<CustomPreset> next = value();
    next.append(preset);
    QFuture<void> done = persist(std::move(next));
    if (written)
        *written = done;
    return preset;
}

// An id that is not in the list changes no entry, yet the list is still written. The preset is
// stored as given: the trimming that add() does is not repeated here.
QFuture<void> CustomPresetsNotifier::update(const CustomPreset& preset)
{
    QList<CustomPreset> next = value();
    for (CustomPreset& existing : next) {
        if (existing.id == preset.id)
            existing = preset;
    }
    return persist(std::move(next));
}

QFuture<void> CustomPresetsNotifier::remove(const QString& id)
{
    QList<CustomPreset> next = value();
    next.removeIf([&id](const CustomPreset& p) { return p.id == id; });
    return persist(std::move(next));
}

QStringList CustomPresetsNotifier::linkedReferenceFiles() const
{
    QStringList files;
    for (const CustomPreset& preset : value()) {
        if (preset.referenceFile && !files.contains(*preset.referenceFile))
            files.append(*preset.referenceFile);
    }
    return files;
}

// Every change ends here. The held list is replaced before the write starts, so value() is already
// new while the future is pending. The write takes value() and not the argument, which has been
// moved from and could still hold repeats.
QFuture<void> CustomPresetsNotifier::persist(QList<CustomPreset> presets)
{
    replace(firstOfEachId(std::move(presets)));
    return writeStoredList(m_store, prefs::customPresets, value());
}
