// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"
#include "app/ui/models/palette_entry.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The palette's flat list: the pinned section under its header when there is one, then
// every transform. Built from the palette list, the selection and the select command;
// the view draws the entries, keeps the selected row in view and forwards taps.
class PaletteTransformList {
public:
    using SelectCallback = std::function<void(qsizetype index)>;

    static constexpr double kHeaderHeight = 30;
    static constexpr double kRowHeight = 56;
    static constexpr int kScrollMs = 120;
    static constexpr int kSelectedNameWeight = 600;
    static constexpr int kNameWeight = 400;

    // What a transform row shows, right-aligned parts included.
    struct Row {
        QString name;
        QString description;
        bool pinMark = false;
        bool aiBadge = false;
        QString categoryLabel;
        bool selected = false;
        int nameWeight = kNameWeight;
    };

    PaletteTransformList(QList<TransformDefinition> transforms, qsizetype pinnedCount,
                         qsizetype selectedIndex, SelectCallback onSelect);

    const QList<TransformDefinition>& transforms() const { return m_transforms; }
    qsizetype pinnedCount() const { return m_pinnedCount; }
    qsizetype selectedIndex() const { return m_selectedIndex; }

    const QList<PaletteEntry>& entries() const { return m_entries; }
    // The centred text in place of the list, when there is nothing to list.
    std::optional<QString> emptyText() const;
    // Headers are shown in capitals.
    static QString headerText(const PaletteEntry& entry) { return entry.header.toUpper(); }
    Row row(const PaletteEntry& entry) const;
    static double entryHeight(const PaletteEntry& entry);
    double contentHeight() const;

    double offsetForIndex(qsizetype index) const;
    // Whether a rebuild from `previous` brings the selected row into view.
    bool scrollsAfter(const PaletteTransformList& previous) const;
    // Where to scroll so the selected row is in view, clamped to the scrollable range;
    // none when it already is.
    std::optional<double> scrollTarget(double viewOffset, double viewportHeight) const;

    // A tap on the entry at `position` of `entries()`; headers do nothing.
    void tap(qsizetype position) const;

private:
    QList<TransformDefinition> m_transforms;
    qsizetype m_pinnedCount = 0;
    qsizetype m_selectedIndex = 0;
    SelectCallback m_onSelect;
    QList<PaletteEntry> m_entries;
};
