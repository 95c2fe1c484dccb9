// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Every icon the program draws. One set for the whole program: Material Symbols (rounded,
// weight 400) as SVG files in the resources, drawn in a colour role of the current theme.
enum class IconName {
    search,
    spinner,
    timer,
    lock,
    pin,
    unpin,
    settings,
    more,
    expand,
    close,
    general,
    aiModels,
    transforms,
    hotkeys,
    usage,
    add,
    remove,
    edit,
    folder,
    document,
    attach,
    importFile,
    warning,
    error,
    check,
    lightMode,
    darkMode,
    autoMode,
    translate,
    copy,
    expandAll,
    collapseAll,
    chevronRight,
    chevronDown,
    undo,
    redo,
    back,
    aiSparkle,
    pinFilled,
    link,
    bolt,
    signalBars,
    dropDown,
    update,
    sparkle,
    dashboard,
    move,
    book,
    checkCircle,
    rocket,
    refresh,
    cloudOff,
    info,
    visibility,
    visibilityOff,
    networkCheck,
    save,
};

// The last name, for code that walks the whole set.
inline constexpr IconName kLastIconName = IconName::save;

// The theme colour an icon is drawn in. Disabled icons always use on-surface at 38 %.
enum class IconRole {
    onSurface,
    onSurfaceVariant,
    primary,
    onPrimary,
    onSecondaryContainer,
    tertiary,
    error,
    onErrorContainer,
    warning,
    success,
    onPrimaryContainer,
    onWarningContainer,
    onSuccessContainer,
};

namespace ThemeIcons {

// The icon drawn in `role`. The colour is looked up in the current theme (CurrentTheme)
// when the icon is painted, so icons made before a theme change follow it. Where the desktop's icon
// theme has the matching freedesktop name (edit-find, window-close, ...), that icon is used
// instead, unless QUELLOR_BUNDLED_ICONS is set (tests and screenshots want the same icons
// everywhere).
QIcon icon(IconName name, IconRole role = IconRole::onSurfaceVariant);

// The bundled icon only, never the desktop's.
QIcon bundledIcon(IconName name, IconRole role = IconRole::onSurfaceVariant);

// The resource path of the SVG file ("":/icons/search.svg").
QString resourcePath(IconName name);
// The freedesktop icon name that may replace it, empty when none fits.
QString freedesktopName(IconName name);

// The colour of a role in the current theme (CurrentTheme).
QColor color(IconRole role);

} // namespace ThemeIcons
