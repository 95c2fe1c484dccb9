// SPDX-License-Identifier: MIT
#include "app/ui/models/palette_transform_list.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

// Lays the transforms out as a flat list of header and row entries, built once in the constructor,
// and answers height, scroll and tap questions about it. Two numberings run side by side: an
// entry's position counts headers, while its index points into the transforms. The selection and
// the select callback use the index. The offsets are worked out from the index alone, so they must
// agree with the entry order laid down here.
PaletteTransformList::PaletteTransformList(QList<TransformDefinition> transforms,
                                           qsizetype pinnedCount, qsizetype selectedIndex,
                                           SelectCallback onSelect)
    : m_transforms(std::move(transforms))
    , m_pinnedCount(pinnedCount)
    , m_selectedIndex(selectedIndex)
    , m_onSelect(std::move(onSelect))
{
    const qsizetype count = m_transforms.size();
    if (m_pinnedCount < 1) {
        for (qsizetype i = 0; i < count; ++i)
            m_entries.append(PaletteEntry::makeRow(i, false));
        return;
    }
    // A pinned count beyond the list marks every row pinned and keeps both headers.
    const qsizetype pinnedRows = std::min(m_pinnedCount, count);
    m_entries.append(PaletteEntry::makeHeader(u"Pinned"_s));
    for (qsizetype i = 0; i < pinnedRows; ++i)
        m_entries.append(PaletteEntry::makeRow(i, true));
    m_entries.append(PaletteEntry::makeHeader(u"All transforms"_s));
    for (qsizetype i = pinnedRows; i < count; ++i)
        m_entries.append(PaletteEntry::makeRow(i, false));
}

std::optional<QString> PaletteTransformList::emptyText() const
{
    if (m_transforms.isEmpty())
        return u"No matching transforms"_s;
    return std::nullopt;
}

PaletteTransformList::Row PaletteTransformList::row(const PaletteEntry& entry) const
{
    // Headers and indices outside the transforms give a default row, so at() below gets only valid
    // indices.
    if (entry.isHeader() || entry.index < 0 || entry.index >= m_transforms.size())
        return {};
    const TransformDefinition& t = m_transforms.at(entry.index);
    const bool selected = entry.index == m_selectedIndex;
    return {t.name,
            t.description,
            entry.inPinnedSection,
            t.isAi,
            transform_category::label(t.category),
            selected,
            selected ? kSelectedNameWeight : kNameWeight};
}

double PaletteTransformList::entryHeight(const PaletteEntry& entry)
{
    return entry.isHeader() ? kHeaderHeight : kRowHeight;
}

double PaletteTransformList::contentHeight() const
{
    double height = 0;
    for (const PaletteEntry& entry : m_entries)
        height += entryHeight(entry);
    return height;
}

// The top edge of a row, counting the headers above it. With two pins, index 1 starts at 30 + 56 =
// 86 and index 2 at 30 + 112 + 30 = 172, past the second header.
double PaletteTransformList::offsetForIndex(qsizetype index) const
{
    if (m_pinnedCount < 1)
        return kRowHeight * index;
    if (index < m_pinnedCount)
        return kHeaderHeight + kRowHeight * index;
    return kHeaderHeight + kRowHeight * m_pinnedCount + kHeaderHeight +
           kRowHeight * (index - m_pinnedCount);
}

bool PaletteTransformList::scrollsAfter(const PaletteTransformList& previous) const
{
    return m_selectedIndex != previous.m_selectedIndex || m_pinnedCount != previous.m_pinnedCount;
}

// Moves as little as possible: a row above the view is aligned with its top edge, one below with
// its bottom edge. With five unpinned rows, index 4 selected and a 200 high view at offset 0, the
// row ends at 280 and the target is 80.
std::optional<double> PaletteTransformList::scrollTarget(double viewOffset,
                                                         double viewportHeight) const
{
    const double top = offsetForIndex(m_selectedIndex);
    double target = 0;
    if (top < viewOffset)
        target = top;
    else if (top + kRowHeight > viewOffset + viewportHeight)
        target = top + kRowHeight - viewportHeight;
    else
        return std::nullopt;
    // Content shorter than the view would make the maximum negative, and std::clamp needs a low
    // bound no greater than the high one.
    const double maxOffset = std::max(0.0, contentHeight() - viewportHeight);
    return std::clamp(target, 0.0, maxOffset);
}

void PaletteTransformList::tap(qsizetype position) const
{
    if (position < 0 || position >= m_entries.size())
        return;
    const PaletteEntry& entry = m_entries.at(position);
    // Headers carry index -1, which must not reach the callback.
    if (!entry.isHeader() && m_onSelect)
        m_onSelect(entry.index);
}
