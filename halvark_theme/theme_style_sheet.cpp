// SPDX-License-Identifier: MIT
#include "halvark_theme/theme_style_sheet.h"

#include "halvark_theme/app_theme.h"
#include "halvark_theme/theme_palette.h"

#include <QList>
#include <QPair>

using namespace Qt::StringLiterals;

namespace {

// Placeholders are {name}: every scheme role, every status colour and the derived ones
// added below.
const QString kTemplate = uR"(QMainWindow {
    background-color: {surface};
}
QDialog {
    background-color: {surfaceContainer};
    color: {onSurface};
}
QToolTip {
    background-color: {surfaceContainerHigh};
    color: {onSurfaceVariant};
    border: 1px solid {outlineVariant};
    border-radius: 6px;
    padding: 4px 8px;
    {font:bodySmall}
}
QPushButton {
    background-color: transparent;
    color: {onSurfaceVariant};
    border: none;
    border-radius: 6px;
    padding: 6px 12px;
    {font:labelLarge}
}
QPushButton:hover {
    background-color: {hoverOnSurfaceVariant};
}
QPushButton:pressed {
    background-color: {pressedOnSurfaceVariant};
}
QPushButton:disabled {
    color: {disabledContent};
}
QPushButton[themeRole="filled"] {
    background-color: {primary};
    color: {onPrimary};
}
QPushButton[themeRole="filled"]:hover {
    background-color: {hoverPrimary};
}
QPushButton[themeRole="filled"]:pressed {
    background-color: {pressedPrimary};
}
QPushButton[themeRole="filled"]:disabled {
    background-color: {disabledContainer};
    color: {disabledContent};
}
QLineEdit, QTextEdit, QPlainTextEdit {
    background-color: {surfaceContainerLowest};
    color: {onSurface};
    border: 1px solid {outlineVariant};
    border-radius: 6px;
    padding: 4px 8px;
    selection-background-color: {primaryContainer};
    selection-color: {onPrimaryContainer};
    {font:bodyMedium}
}
QTextEdit, QPlainTextEdit {
    padding: 4px;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus {
    border: 1px solid {primary};
}
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled {
    color: {disabledContent};
}
QListView, QTreeView {
    background-color: transparent;
    color: {onSurface};
    border: none;
    outline: none;
    selection-background-color: {secondaryContainer};
    selection-color: {onSecondaryContainer};
}
QListView[popupList="true"], QComboBox QAbstractItemView {
    background-color: {surfaceContainer};
    color: {onSurface};
    border: 1px solid {outlineVariant};
}
QListView::item, QTreeView::item {
    padding: 6px 8px;
    border-radius: 6px;
}
QListView::item:hover, QTreeView::item:hover {
    background-color: {hoverOnSurface};
}
QListView::item:selected, QTreeView::item:selected {
    background-color: {secondaryContainer};
    color: {onSecondaryContainer};
}
QMenu {
    background-color: {surfaceContainer};
    color: {onSurface};
    border: 1px solid {outlineVariant};
    border-radius: 8px;
    padding: 4px;
}
QMenu::item {
    background-color: transparent;
    padding: 6px 16px;
    border-radius: 4px;
}
QMenu::item:selected {
    background-color: {surfaceContainerHighest};
}
QMenu::item:disabled {
    color: {disabledContent};
}
QMenu::separator {
    height: 1px;
    background-color: {outlineVariant};
    margin: 4px 8px;
}
QScrollBar:vertical {
    background: transparent;
    width: 10px;
    margin: 0;
}
QScrollBar:horizontal {
    background: transparent;
    height: 10px;
    margin: 0;
}
QScrollBar::handle:vertical {
    background-color: {outlineVariant};
    min-height: 24px;
    border-radius: 3px;
    margin: 2px;
}
QScrollBar::handle:horizontal {
    background-color: {outlineVariant};
    min-width: 24px;
    border-radius: 3px;
    margin: 2px;
}
QScrollBar::handle:hover {
    background-color: {outline};
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0;
    height: 0;
    border: none;
    background: none;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}
*[themeRole="card"] {
    background-color: {surfaceContainer};
    border: 1px solid {outlineVariant};
    border-radius: 8px;
}
*[themeRole="sidebar"] {
    background-color: {surfaceContainerLow};
    border: none;
    border-right: 1px solid {outlineVariant};
}
*[themeRole="palettePanel"] {
    background-color: {surface};
    border: 1px solid {outlineVariant};
    border-radius: 12px;
}
*[themeRole="dialogPanel"] {
    background-color: {surfaceContainer};
    border: 1px solid {outlineVariant};
    border-radius: 12px;
}
*[themeRole="appBar"] {
    background-color: {surface};
    color: {onSurface};
    border: none;
}
*[themeRole="divider"] {
    background-color: {outlineVariant};
    border: none;
    min-height: 1px;
    max-height: 1px;
}
*[themeRole="verticalDivider"] {
    background-color: {outlineVariant};
    border: none;
    min-width: 1px;
    max-width: 1px;
}
*[themeRole="chip"] {
    background-color: {surfaceContainerHigh};
    color: {onSurfaceVariant};
    border: 1px solid {outlineVariant};
    border-radius: 6px;
    padding: 2px 8px;
    {font:bodySmall}
}
*[themeRole="chip"]:checked {
    background-color: {secondaryContainer};
    color: {onSecondaryContainer};
}
*[themeRole="chip"]:focus {
    border: 1px solid {primary};
}
*[themeRole="warningPanel"] {
    background-color: {warningContainer};
    border: 1px solid {warningBorder};
    border-radius: 8px;
    color: {onWarningContainer};
}
*[themeRole="warningPanel"] QLabel {
    background: transparent;
    border: none;
    color: {onWarningContainer};
}
*[themeRole="successPanel"] {
    background-color: {successContainer};
    border: 1px solid {successBorder};
    border-radius: 8px;
    color: {onSuccessContainer};
}
*[themeRole="successPanel"] QLabel {
    background: transparent;
    border: none;
    color: {onSuccessContainer};
}
*[themeRole="panelShell"] {
    border-radius: 12px;
    background-color: {surfaceContainerHigh};
    border: 1px solid {outlineVariant};
}
*[themeRole="panelShell"] QLabel {
    background: transparent;
    border: none;
    color: {onSurfaceVariant};
}
*[themeRole="panelShell"][tone="warning"] {
    background-color: {warningContainer};
    border: 1px solid {warningBorder};
}
*[themeRole="panelShell"][tone="warning"] QLabel {
    color: {onWarningContainer};
}
*[themeRole="panelShell"][tone="success"] {
    background-color: {successContainer};
    border: 1px solid {successBorder};
}
*[themeRole="panelShell"][tone="success"] QLabel {
    color: {onSuccessContainer};
}
*[themeRole="accentPanel"] {
    background-color: {primaryContainer};
    border: none;
    border-radius: 12px;
}
*[themeRole="accentPanel"] QLabel {
    background: transparent;
    color: {onPrimaryContainer};
}
*[themeRole="accentPanel"] QLabel[themeRole="keyCap"] {
    background-color: {surface};
    color: {onSurface};
    border: 1px solid {outlineVariant};
    border-bottom: 3px solid {outline};
    border-radius: 8px;
    padding: 6px 12px;
    min-width: 20px;
    {font:titleMedium}
}
*[themeRole="banner"] {
    background-color: {secondaryContainer};
    border: none;
}
*[themeRole="banner"] QLabel, *[themeRole="banner"] QPushButton, *[themeRole="banner"] QToolButton {
    color: {onSecondaryContainer};
}
*[themeRole="errorPanel"] {
    background-color: {errorContainer};
    border: 1px solid {errorBorder};
    border-radius: 8px;
    color: {onErrorContainer};
}
*[themeRole="errorPanel"] QLabel {
    background: transparent;
    border: none;
    color: {onErrorContainer};
}
QPlainTextEdit[themeRole="errorField"] {
    background-color: {errorContainer};
    color: {onErrorContainer};
    border: 1px solid {errorBorder};
}
*[themeRole="chainTrail"] {
    background-color: {accentTint};
    border: none;
    border-left: 3px solid {primary};
}
*[themeRole="chainTrail"] QLabel {
    background: transparent;
}
QLabel[themeRole="vimBadge"] {
    background-color: {surfaceContainerHighest};
    color: {onSurfaceVariant};
    border-radius: 4px;
    padding: 1px 6px;
    font-size: 10pt;
    font-weight: 700;
}
QLabel[themeRole="vimBadge"][insert="true"] {
    background-color: {primaryContainer};
    color: {onPrimaryContainer};
}
QLineEdit[themeRole="paletteSearch"] {
    background: transparent;
    border: none;
    padding: 6px 2px;
    {font:bodyLarge}
}
QToolButton {
    background-color: transparent;
    color: {onSurfaceVariant};
    border: 1px solid transparent;
    border-radius: 6px;
    padding: 4px;
}
QToolButton:hover {
    background-color: {hoverOnSurfaceVariant};
}
QToolButton:pressed {
    background-color: {pressedOnSurfaceVariant};
}
QToolButton:focus {
    border: 1px solid {primary};
}
QToolButton::menu-indicator {
    image: none;
    width: 0;
}
QToolButton[themeRole="tierSelector"] {
    border: 1px solid {outlineVariant};
    border-radius: 8px;
    padding: 4px 8px;
    {font:labelLarge}
}
QToolButton[themeRole="tierSelector"][locked="true"] {
    background-color: {primaryContainer};
    color: {onPrimaryContainer};
    border: 1px solid {primaryContainer};
}
QToolButton[themeRole="tierSelector"]:focus {
    border: 1px solid {primary};
}
*[themeRole="notice"] {
    background-color: {inverseSurface};
    color: {onInverseSurface};
    border-radius: 6px;
    padding: 2px 8px;
}
*[themeRole="warningSurface"] {
    background-color: {warningSurface};
}
*[themeRole="successSurface"] {
    background-color: {successSurface};
}
*[themeRole="warning"] {
    color: {warning};
}
*[themeRole="success"] {
    color: {success};
}
QPushButton[themeRole="outlined"] {
    color: {primary};
    border: 1px solid {outline};
}
QPushButton[themeRole="outlined"]:hover {
    background-color: {hoverPrimaryLayer};
}
QPushButton[themeRole="outlined"]:disabled {
    color: {disabledContent};
    border: 1px solid {disabledContainer};
}
QPushButton[themeRole="danger"] {
    background-color: {error};
    color: {onError};
}
QPushButton[themeRole="danger"]:hover {
    background-color: {hoverError};
}
*[themeRole="scrim"] {
    background-color: {scrimLayer};
}
*[themeRole="settingsSidebar"] {
    background-color: {settingsSidebar};
    border: none;
    border-top-left-radius: 11px;
    border-bottom-left-radius: 11px;
}
*[themeRole="outlinedBox"] {
    background-color: transparent;
    border: 1px solid {outlineVariant};
    border-radius: 8px;
}
*[themeRole="outlinedBox"][problem="true"] {
    border: 1px solid {errorBorder};
}
QToolButton[themeRole="segment"] {
    background-color: transparent;
    color: {onSurface};
    border: 1px solid {outline};
    border-radius: 0;
    padding: 5px 14px;
    {font:labelLarge}
}
QToolButton[themeRole="segment"][segmentPosition="first"] {
    border-top-left-radius: 16px;
    border-bottom-left-radius: 16px;
}
QToolButton[themeRole="segment"][segmentPosition="middle"],
QToolButton[themeRole="segment"][segmentPosition="last"] {
    border-left: none;
}
QToolButton[themeRole="segment"][segmentPosition="last"] {
    border-top-right-radius: 16px;
    border-bottom-right-radius: 16px;
}
QToolButton[themeRole="segment"]:hover {
    background-color: {hoverOnSurface};
}
QToolButton[themeRole="segment"]:checked {
    background-color: {secondaryContainer};
    color: {onSecondaryContainer};
}
QToolButton[themeRole="segment"]:focus {
    border: 1px solid {primary};
}
QLabel[themeRole="keyCap"] {
    background-color: {surfaceContainerHighest};
    color: {onSurface};
    border: 1px solid {outlineVariant};
    border-bottom: 2px solid {outline};
    border-radius: 4px;
    padding: 1px 7px;
    {font:labelMedium}
}
QLabel[themeRole="keyCap"][pending="true"] {
    color: {disabledContent};
}
QLineEdit[problem="true"] {
    border: 1px solid {error};
}
QPushButton[themeRole="fieldButton"] {
    background-color: {surfaceContainerLowest};
    border: 1px solid {outlineVariant};
    border-radius: 6px;
    padding: 0;
    min-height: 34px;
}
QPushButton[themeRole="fieldButton"]:hover {
    border: 1px solid {outline};
}
QPushButton[themeRole="fieldButton"]:focus {
    border: 1px solid {primary};
}
QPushButton[themeRole="listRow"] {
    background-color: transparent;
    border: 1px solid transparent;
    border-radius: 6px;
    padding: 0;
}
QPushButton[themeRole="listRow"]:hover {
    background-color: {hoverOnSurface};
}
QPushButton[themeRole="listRow"]:focus {
    border: 1px solid {primary};
}
QPushButton[textTone="error"] {
    color: {error};
}
QLabel[textTone="variant"] {
    color: {onSurfaceVariant};
}
QLabel[textTone="primary"] {
    color: {primary};
}
QLabel[textTone="error"] {
    color: {error};
}
)"_s;

// Returns bare declarations without a selector or braces, so the text can be put inside any rule.
// The line break and four spaces match the indent at which the template places its font
// placeholders. The weight is cast to print as a number: a size of 11 and a weight of 500 give
// "font-size: 11pt;" followed by "font-weight: 500;".
QString fontDeclarations(const TextStyle& style)
{
    // Letter spacing has no style sheet property; TextStyle::font() carries it.
    return u"font-size: %1pt;\n    font-weight: %2;"_s.arg(style.pointSize)
        .arg(static_cast<int>(style.weight));
}

// Each name serves two purposes in themeStyleSheet(): it completes a {font:name} placeholder in
// the template, and it is the value a QLabel carries in its textStyle property. Renaming one
// therefore means changing the template and the labels that use it. titleLarge, titleSmall and
// labelSmall do not occur in the template and take effect only through the textStyle rules.
QList<QPair<QString, TextStyle>> namedStyles(const TypeScale& scale)
{
    return {
        {u"titleLarge"_s, scale.titleLarge}, {u"titleMedium"_s, scale.titleMedium},
        {u"titleSmall"_s, scale.titleSmall}, {u"bodyLarge"_s, scale.bodyLarge},
        {u"bodyMedium"_s, scale.bodyMedium}, {u"bodySmall"_s, scale.bodySmall},
        {u"labelLarge"_s, scale.labelLarge}, {u"labelMedium"_s, scale.labelMedium},
        {u"labelSmall"_s, scale.labelSmall},
    };
}

// Builds the list of names and colours that themeStyleSheet() puts into the template. A name must
// be spelled exactly as it stands between the braces there, including case. A placeholder without
// an entry stays in the sheet as literal text, where its braces upset the parsing of the rules, so
// a new colour in the template needs its entry here or in the scheme's roles().
QList<QPair<QString, QColor>> colorTokens(const AppTheme& theme)
{
    const ColorScheme& s = theme.scheme;
    const AppColors& c = theme.appColors;
    // The scheme's own roles come first, in a separate list, so appending to it leaves the scheme
    // unchanged. Plain names in the template such as surface, outlineVariant or primaryContainer
    // are expected from here; the entries appended below add the status colours and the mixtures
    // computed from both sets.
    QList<QPair<QString, QColor>> tokens = s.roles();
    // Two kinds of mixture are used, and they are not interchangeable. withAlpha() gives a
    // translucent layer for widgets whose normal background is transparent, so that whatever lies
    // behind shows through the hover tint. overlaid() gives an opaque colour for filled buttons:
    // their hover rule replaces the background, and a translucent onPrimary would show the parent
    // instead of the primary fill. With a primary channel of 100 and an onPrimary channel of 255,
    // hover at 0.08 gives 112 and pressed at 0.12 gives 119.
    tokens += {
        {u"warning"_s, c.warning},
        {u"warningSurface"_s, c.warningSurface},
        {u"warningContainer"_s, c.warningContainer},
        {u"onWarningContainer"_s, c.onWarningContainer},
        {u"warningBorder"_s, withAlpha(c.warning, 0.4)},
        {u"success"_s, c.success},
        {u"successSurface"_s, c.successSurface},
        {u"successContainer"_s, c.successContainer},
        {u"onSuccessContainer"_s, c.onSuccessContainer},
        {u"successBorder"_s, withAlpha(c.success, 0.4)},
        {u"errorBorder"_s, withAlpha(s.error, 0.4)},
        // Accent-tinted surfaces (the chain trail, selected rows): primary at 8 %.
        {u"accentTint"_s, withAlpha(s.primary, 0.08)},
        // State layers: hover 8 %, pressed 12 % of the content colour.
        {u"hoverOnSurface"_s, withAlpha(s.onSurface, 0.08)},
        {u"hoverOnSurfaceVariant"_s, withAlpha(s.onSurfaceVariant, 0.08)},
        {u"pressedOnSurfaceVariant"_s, withAlpha(s.onSurfaceVariant, 0.12)},
        {u"hoverPrimary"_s, overlaid(s.primary, s.onPrimary, 0.08)},
        {u"pressedPrimary"_s, overlaid(s.primary, s.onPrimary, 0.12)},
        {u"disabledContent"_s, withAlpha(s.onSurface, 0.38)},
        {u"hoverPrimaryLayer"_s, withAlpha(s.primary, 0.08)},
        {u"hoverError"_s, overlaid(s.error, s.onError, 0.08)},
        {u"errorBorder"_s, withAlpha(s.error, 0.6)},
        {u"scrimLayer"_s, withAlpha(s.scrim, 0.32)},
        // The settings sidebar sits a step darker than the dialog's surface in both forms.
        {u"settingsSidebar"_s,
         s.brightness == Brightness::dark ? s.surfaceContainerLow : s.surfaceContainerHigh},
        {u"disabledContainer"_s, withAlpha(s.onSurface, 0.12)},
    };
    return tokens;
}

} // namespace

// Writes a colour in a form the style sheet parser reads. Converting to RGB first makes the
// components valid for colours held as HSV or HSL too. An invalid QColor comes out as #000000, so
// a missing colour shows up as black and not as an error.
QString cssColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // The short #rrggbb form has no room for alpha, so it is used only for fully opaque colours. A
    // colour with any transparency has to take the longer form below, or tints and scrims would be
    // painted solid.
    if (rgb.alpha() == 255)
        return rgb.name(QColor::HexRgb);
    // Alpha is written as an integer from 0 to 255, which Qt style sheets accept, and not as the 0
    // to 1 fraction of web CSS. Opaque black passed through withAlpha() at 0.38 becomes "rgba(0,
    // 0, 0, 97)", and at 0.4 the last number is 102. Each arg() call fills the lowest marker left,
    // so the calls must stay in the order red, green, blue, alpha.
    return u"rgba(%1, %2, %3, %4)"_s.arg(rgb.red())
        .arg(rgb.green())
        .arg(rgb.blue())
        .arg(rgb.alpha());
}

// Fills the colours into a copy of the template, then the fonts, and puts generated label rules in
// front. The result depends only on the theme passed in and holds fixed values, so another theme
// needs another sheet. kTemplate is a namespace-scope QString, so this must not run while another
// source file's globals are being initialised, when the template may not exist yet.
QString themeStyleSheet(const AppTheme& theme)
{
    // QString shares its data until it is written to, so the first replace() detaches this copy
    // and kTemplate keeps its placeholders for the next theme.
    QString sheet = kTemplate;
    // The closing brace is part of the search text, so {surface} does not match the start of
    // {surfaceContainer}, and {warning} leaves {warningBorder} alone. The inserted colours contain
    // no braces, so no replacement can create or damage another placeholder. The braces of the
    // rules themselves are not touched, because a line break or a space follows them and not a
    // token name. Each call replaces every occurrence of its placeholder in the sheet.
    for (const auto& [name, color] : colorTokens(theme))
        sheet.replace(u'{' + name + u'}', cssColor(color));
    // Kept in a variable because both loops below need it: the first fills the template's font
    // placeholders, the second writes one QLabel rule per style.
    const auto styles = namedStyles(theme.typeScale);
    // The font: prefix keeps text styles apart from colours, so the colour loop above cannot have
    // consumed one of these. The declarations end with their own semicolon, which is why the
    // template has none after a font placeholder.
    for (const auto& [name, style] : styles)
        sheet.replace(u"{font:"_s + name + u'}', fontDeclarations(style));

    // The family comes from the application font; a family rule here would also override
    // the fixed-pitch fonts views choose for code.
    QString typeRules;
    // Gives labels their type by property: a QLabel with textStyle set to "bodyLarge" gets the
    // size and weight of that style. Qt evaluates property selectors when it polishes a widget, so
    // a label whose textStyle changes after it has been styled needs to be polished again before
    // the new rule shows.
    for (const auto& [name, style] : styles) {
        // Name and declarations go in through one arg() call, which fills both markers in a single
        // pass, so text inserted for the first cannot be taken for a marker by the second.
        typeRules +=
            u"QLabel[textStyle=\"%1\"] {\n    %2\n}\n"_s.arg(name, fontDeclarations(style));
    }
    // The order decides ties. Among rules of equal specificity the later one wins, so the template
    // overrides the generated rules. QLabel[textStyle="bodyLarge"] and QLabel[themeRole="keyCap"]
    // both count one type and one attribute; a label with both properties therefore takes the
    // keyCap's labelMedium font. With the generated rules at the end, textStyle would win instead.
    // They can be joined on this late because they contain no placeholders.
    return typeRules + sheet;
}
