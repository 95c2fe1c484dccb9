#include "app/core/records/palette_position.h"

using namespace Qt::StringLiterals;

namespace palette_position {

const QList<PalettePosition>& all()
{
    static const QList<PalettePosition> positions{
        PalettePosition::center,     PalettePosition::top,      PalettePosition::bottom,
        PalettePosition::topLeft,    PalettePosition::topRight, PalettePosition::bottomLeft,
        PalettePosition::bottomRight};
    return positions;
}

QString valueName(PalettePosition position)
{
    switch (position) {
    case PalettePosition::center:
        return u"center"_s;
    case PalettePosition::top:
        return u"top"_s;
    case PalettePosition::bottom:
        return u"bottom"_s;
    case PalettePosition::topLeft:
        return u"topLeft"_s;
    case PalettePosition::topRight:
        return u"topRight"_s;
    case PalettePosition::bottomLeft:
        return u"bottomLeft"_s;
    case PalettePosition::bottomRight:
        return u"bottomRight"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QString label(PalettePosition position)
{
    switch (position) {
    case PalettePosition::center:
        return u"Center"_s;
    case PalettePosition::top:
        return u"Top"_s;
    case PalettePosition::bottom:
        return u"Bottom"_s;
    case PalettePosition::topLeft:
        return u"Top left"_s;
    case PalettePosition::topRight:
        return u"Top right"_s;
    case PalettePosition::bottomLeft:
        return u"Bottom left"_s;
    case PalettePosition::bottomRight:
        return u"Bottom right"_s;
    }
    Q_UNREACHABLE();
    return {};
}

PalettePosition fromName(QStringView name)
{
    for (const PalettePosition position : all()) {
        if (valueName(position) == name)
            return position;
    }
    return PalettePosition::center;
}

} // namespace palette_position
