// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Where the palette window opens; stored by value name.
enum class PalettePosition { center, top, bottom, topLeft, topRight, bottomLeft, bottomRight };

namespace palette_position {

const QList<PalettePosition>& all();
QString valueName(PalettePosition position);
// The label shown to the user ("Top left").
QString label(PalettePosition position);
// The position with this value name; center for anything else.
PalettePosition fromName(QStringView name);

} // namespace palette_position
