// SPDX-License-Identifier: MIT
#include "host/wayland/xdg_shortcut_names.h"

#include "app/core/records/logical_key_table.h"
#include "host/x11/x11_keysyms.h"

#include <xkbcommon/xkbcommon.h>

using namespace Qt::StringLiterals;

namespace xdg_shortcuts {

QString triggerFor(const KeyChord& chord)
{
    std::optional<std::uint32_t> logical;
    if (chord.key.kind == KeyboardKey::Kind::logical)
        logical = chord.key.code;
    else
        logical = logical_keys::logicalKey(chord.key.code);
    if (!logical)
        return {};
    const auto keysym = x11::keysymForQtKey(*logical);
    if (!keysym)
        return {};
    char name[64];
    if (xkb_keysym_get_name(*keysym, name, sizeof name) <= 0)
        return {};

    static const QList<std::pair<QString, QString>> kOrder{{u"control"_s, u"CTRL"_s},
                                                           {u"alt"_s, u"ALT"_s},
                                                           {u"shift"_s, u"SHIFT"_s},
                                                           {u"meta"_s, u"LOGO"_s}};
    QStringList parts;
    if (chord.modifiers) {
        for (const auto& [modifier, label] : kOrder) {
            if (chord.modifiers->contains(modifier))
                parts.append(label);
        }
    }
    parts.append(QString::fromLatin1(name));
    return parts.join(u'+');
}

} // namespace xdg_shortcuts
