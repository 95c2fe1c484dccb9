// SPDX-License-Identifier: MIT
#include "app/core/records/palette_position.h"

#include "app/core/enum_table.h"

namespace palette_position {
namespace {

// Ties each palette position to its stored name and its label, with one table behind all the
// lookups. The size is part of the type, so a new position needs both a row and a larger count.
constexpr EnumTable<PalettePosition, 7> kPositions{{{
    {PalettePosition::center, u"center", u"Center"},
    {PalettePosition::top, u"top", u"Top"},
    {PalettePosition::bottom, u"bottom", u"Bottom"},
    {PalettePosition::topLeft, u"topLeft", u"Top left"},
    {PalettePosition::topRight, u"topRight", u"Top right"},
    {PalettePosition::bottomLeft, u"bottomLeft", u"Bottom left"},
    {PalettePosition::bottomRight, u"bottomRight", u"Bottom right"},
}}};

} // namespace

const QList<PalettePosition>& all()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<PalettePosition> positions = kPositions.values();
    return positions;
}

QString valueName(PalettePosition position)
{
    return kPositions.name(position);
}

QString label(PalettePosition position)
{
    return kPositions.label(position);
}

PalettePosition fromName(QStringView name)
{
    return kPositions.fromName(name).value_or(PalettePosition::center);
}

} // namespace palette_position
