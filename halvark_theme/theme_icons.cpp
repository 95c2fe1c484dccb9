// SPDX-License-Identifier: MIT
#include "halvark_theme/theme_icons.h"

#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"
#include "halvark_theme/theme_palette.h"
#include "halvark_theme/tinted_svg_icon_engine.h"

using namespace Qt::StringLiterals;

namespace {

// Maps each icon name to a bundled SVG and, where one fits, a desktop icon name, and each colour
// role to a colour of the current theme. The lookups go through one table: icon() first tries the
// desktop's icon theme and otherwise falls back to bundledIcon(), which builds the resource path
// and gives the icon engine a function that picks the colour. That function and color() both read
// CurrentTheme when they are called, so the theme has to be set before either result means
// anything. The environment switch that turns desktop icons off is read once and shared by later
// calls.
struct IconFile {
    IconName name;
    const char16_t* file;        // Material Symbols name, the file in assets/icons
    const char16_t* freedesktop; // the icon-naming-spec name, empty when none fits
};

// Only names whose freedesktop meaning is the same action are offered to the desktop's
// theme; the rest are always the bundled symbol.
constexpr IconFile kIcons[] = {
    {IconName::search, u"search", u"edit-find"},
    {IconName::spinner, u"progress_activity", u""},
    {IconName::timer, u"timer", u""},
    {IconName::lock, u"lock", u""},
    {IconName::pin, u"keep", u""},
    {IconName::unpin, u"keep_off", u""},
    {IconName::settings, u"settings", u""},
    {IconName::more, u"more_vert", u""},
    {IconName::expand, u"open_in_full", u"view-fullscreen"},
    {IconName::close, u"close", u"window-close"},
    {IconName::general, u"tune", u""},
    {IconName::aiModels, u"smart_toy", u""},
    {IconName::transforms, u"wand_stars", u""},
    {IconName::hotkeys, u"keyboard", u""},
    {IconName::usage, u"bar_chart", u""},
    {IconName::add, u"add", u"list-add"},
    {IconName::remove, u"delete", u"edit-delete"},
    {IconName::edit, u"edit", u"document-edit"},
    {IconName::folder, u"folder", u"folder"},
    {IconName::document, u"description", u"text-x-generic"},
    {IconName::attach, u"attach_file", u"mail-attachment"},
    {IconName::importFile, u"file_open", u"document-open"},
    {IconName::warning, u"warning", u""},
    {IconName::error, u"error", u""},
    {IconName::check, u"check", u""},
    {IconName::lightMode, u"light_mode", u""},
    {IconName::darkMode, u"dark_mode", u""},
    {IconName::autoMode, u"brightness_auto", u""},
    {IconName::translate, u"translate", u""},
    {IconName::copy, u"content_copy", u"edit-copy"},
    {IconName::expandAll, u"unfold_more", u""},
    {IconName::collapseAll, u"unfold_less", u""},
    {IconName::chevronRight, u"chevron_right", u""},
    {IconName::chevronDown, u"keyboard_arrow_down", u""},
    {IconName::undo, u"undo", u"edit-undo"},
    {IconName::redo, u"redo", u"edit-redo"},
    {IconName::back, u"arrow_back", u"go-previous"},
    {IconName::aiSparkle, u"stars_2-fill", u""},
    {IconName::pinFilled, u"keep-fill", u""},
    {IconName::link, u"link", u""},
    {IconName::bolt, u"bolt", u""},
    {IconName::signalBars, u"signal_cellular_alt", u""},
    {IconName::dropDown, u"arrow_drop_down", u""},
    {IconName::update, u"update", u""},
    {IconName::sparkle, u"star_shine", u""},
    {IconName::dashboard, u"dashboard", u""},
    {IconName::move, u"open_with", u""},
    {IconName::book, u"menu_book", u""},
    {IconName::checkCircle, u"check_circle", u""},
    {IconName::rocket, u"rocket_launch", u""},
    {IconName::refresh, u"refresh", u"view-refresh"},
    {IconName::cloudOff, u"cloud_off", u""},
    {IconName::info, u"info", u""},
    {IconName::visibility, u"visibility", u""},
    {IconName::visibilityOff, u"visibility_off", u""},
    {IconName::networkCheck, u"network_check", u""},
    {IconName::save, u"save", u"document-save"},
};

// Walks the table from the top, so the order of the rows does not matter. The returned reference
// points into static data and stays valid for the whole run.
const IconFile& entry(IconName name)
{
    for (const IconFile& file : kIcons) {
        if (file.name == name)
            return file;
    }
    // An IconName without a row ends here, which is undefined behaviour in a release build, so a
    // new enumerator needs its row in kIcons at the same time. The return after it only satisfies
    // compilers that expect a value on this path.
    Q_UNREACHABLE();
    return kIcons[0];
}

// Warning and success roles come from the theme's appColors, the others from its colour scheme.
QColor roleColor(const AppTheme& theme, IconRole role)
{
    const ColorScheme& s = theme.scheme;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new role. A value outside the enum falls through to the return below.
    switch (role) {
    case IconRole::onSurface:
        return s.onSurface;
    case IconRole::onSurfaceVariant:
        return s.onSurfaceVariant;
    case IconRole::primary:
        return s.primary;
    case IconRole::onPrimary:
        return s.onPrimary;
    case IconRole::onSecondaryContainer:
        return s.onSecondaryContainer;
    case IconRole::tertiary:
        return s.tertiary;
    case IconRole::error:
        return s.error;
    case IconRole::onErrorContainer:
        return s.onErrorContainer;
    case IconRole::warning:
        return theme.appColors.warning;
    case IconRole::success:
        return theme.appColors.success;
    case IconRole::onPrimaryContainer:
        return s.onPrimaryContainer;
    case IconRole::onWarningContainer:
        return theme.appColors.onWarningContainer;
    case IconRole::onSuccessContainer:
        return theme.appColors.onSuccessContainer;
    }
    return s.onSurfaceVariant;
}

bool preferBundled()
{
    // Evaluated on the first call and kept, so changing the variable later in the run has no
    // effect. Only its presence counts: an empty value or "0" also selects the bundled icons.
    static const bool bundled = qEnvironmentVariableIsSet("QUELLOR_BUNDLED_ICONS");
    return bundled;
}

} // namespace

namespace ThemeIcons {

QString resourcePath(IconName name)
{
    // The file name often differs from the enumerator: IconName::pin gives ":/icons/keep.svg".
    return u":/icons/"_s + QString::fromUtf16(entry(name).file) + u".svg"_s;
}

QString freedesktopName(IconName name)
{
    return QString::fromUtf16(entry(name).freedesktop);
}

QIcon bundledIcon(IconName name, IconRole role)
{
    // QIcon takes ownership of the engine. The role is captured by value because the function
    // outlives this call, while the theme is fetched inside it and not captured, which would tie
    // the icon to the theme of its creation.
    return QIcon(new TintedSvgIconEngine(resourcePath(name), [role](QIcon::Mode mode) {
        const AppTheme& theme = CurrentTheme::get();
        // Only Disabled is treated apart; the normal, active and selected modes share the role's
        // colour.
        return mode == QIcon::Disabled ? withAlpha(theme.scheme.onSurface, 0.38)
                                       : roleColor(theme, role);
    }));
}

QIcon icon(IconName name, IconRole role)
{
    const QString desktopName = freedesktopName(name);
    // Without a desktop theme Qt answers from hicolor, which holds application icons, not
    // these actions.
    const QString theme = QIcon::themeName();
    // The last check matters because a theme need not contain every name; without it fromTheme()
    // could return an empty icon. A desktop icon keeps its own look, so role has no effect on it.
    if (!preferBundled() && !desktopName.isEmpty() && !theme.isEmpty() && theme != u"hicolor" &&
        QIcon::hasThemeIcon(desktopName))
        return QIcon::fromTheme(desktopName);
    return bundledIcon(name, role);
}

// Returns a copy of the colour as it is now. Unlike an icon, it does not follow a later theme
// change, so callers must ask again.
QColor color(IconRole role)
{
    return roleColor(CurrentTheme::get(), role);
}

} // namespace ThemeIcons
