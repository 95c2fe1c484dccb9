// SPDX-License-Identifier: MIT
#include "app/ui/models/hotkey_rules.h"

#include "app/services/platform/hotkey_service.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace hotkey_rules {
namespace {

// Decides whether a recorded chord collides with one already in use and which transforms can be
// picked for a hotkey. Both conflict checks compare chords with hotKeyChordEquals and return the
// message to show, or nothing when there is no collision. The functions work only on the lists
// passed in, so callers must supply current hotkeys and transforms. A hotkey whose transform is no
// longer in the list still conflicts, but is worded as "another transform".
QString assignedTo(const QList<TransformDefinition>& transforms, const QString& id)
{
    const auto name = transformName(transforms, id);
    return u"This combination is already assigned to "_s +
           (name ? u'"' + *name + u'"' : u"another transform"_s) + u"."_s;
}

} // namespace

std::optional<QString> transformName(const QList<TransformDefinition>& transforms,
                                     const QString& id)
{
    for (const TransformDefinition& transform : transforms) {
        if (transform.id == id)
            return transform.name;
    }
    return std::nullopt;
}

std::optional<QString> transformConflict(const std::optional<KeyChord>& recorded,
                                         const QString& selectedId, const KeyChord& globalInUse,
                                         const QList<TransformHotkey>& hotkeys,
                                         const QList<TransformDefinition>& transforms)
{
    if (!recorded)
        return std::nullopt;
    // Tested before the transforms, so this message wins when both would apply.
    if (hotKeyChordEquals(*recorded, globalInUse))
        return QString::fromUtf16(kUsedAsGlobal);
    for (const TransformHotkey& hotkey : hotkeys) {
        // The selected transform's own entry is skipped, so recording its present chord again is
        // no conflict.
        if (hotkey.transformId != selectedId && hotKeyChordEquals(hotkey.hotKey, *recorded))
            return assignedTo(transforms, hotkey.transformId);
    }
    return std::nullopt;
}

std::optional<QString> globalConflict(const KeyChord& recorded,
                                      const QList<TransformHotkey>& hotkeys,
                                      const QList<TransformDefinition>& transforms)
{
    for (const TransformHotkey& hotkey : hotkeys) {
        if (hotKeyChordEquals(hotkey.hotKey, recorded))
            return assignedTo(transforms, hotkey.transformId);
    }
    return std::nullopt;
}

QList<TransformDefinition> pickableTransforms(const QList<TransformDefinition>& transforms,
                                              const QList<TransformHotkey>& hotkeys,
                                              const QString& selectedId)
{
    QSet<QString> assigned;
    for (const TransformHotkey& hotkey : hotkeys)
        assigned.insert(hotkey.transformId);
    QList<TransformDefinition> pickable;
    for (const TransformDefinition& transform : transforms) {
        // The selected transform stays even though it may be in `assigned`; without this test,
        // editing an existing hotkey would lose its own transform from the choices.
        if (transform.id == selectedId || !assigned.contains(transform.id))
            pickable.append(transform);
    }
    return pickable;
}

} // namespace hotkey_rules
