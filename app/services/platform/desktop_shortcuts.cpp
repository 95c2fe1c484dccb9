// SPDX-License-Identifier: MIT
#include "app/services/platform/desktop_shortcuts.h"

#include "app/services/platform/hotkey_service.h"

using namespace Qt::StringLiterals;

// Turns the palette chord and the transform chords into entries a desktop can bind itself, the
// palette entry always first, so the list is never empty even when no chord is configured.
QList<DesktopShortcut> desktopShortcutsFor(const std::optional<KeyChord>& hotkey,
                                           const QList<TransformHotkey>& transformHotkeys)
{
    QList<DesktopShortcut> shortcuts{{u"palette"_s,
                                      u"Quellor Text: open the palette"_s,
                                      {u"trigger"_s},
                                      hotkey ? *hotkey : HotkeyService::defaultHotKey()}};
    for (const TransformHotkey& transform : transformHotkeys) {
        // The id joins with a dash, "transform-case.upper", while HotkeyService's purpose ids use
        // a colon, so the two are not interchangeable.
        shortcuts.append({u"transform-"_s + transform.transformId,
                          u"Quellor Text: "_s + transform.transformId,
                          {u"trigger"_s, u"--transform"_s, transform.transformId},
                          transform.hotKey});
    }
    return shortcuts;
}
