// SPDX-License-Identifier: MIT
#include "app/ui/models/transform_list_tile.h"

using namespace Qt::StringLiterals;

// Names the change a click offers, not the present state.
QString TransformListTile::pinTooltip() const
{
    return isPinned ? u"Unpin"_s : u"Pin"_s;
}
