// SPDX-License-Identifier: MIT
#include "app/ui/onboarding/onboarding_dialog.h"

#include "app/providers/state_container.h"
#include "app/services/platform/app_actions.h"
#include "app/ui/components/dialog_presentation.h"
#include "app/ui/onboarding/accessibility_permission_card.h"
#include "app/ui/onboarding/hotkey_hero.h"
#include "app/ui/preferences/desktop_shortcuts_panel.h"
#include "halvark_theme/theme_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds the welcome dialog as a fixed header, a scrolling body and a fixed footer, then sizes it
// to the window it covers. Small helpers make the body's rows from an icon and rich text, so plain
// strings are escaped on their way in. The hero and the permission card read their state from the
// container's notifiers. The show function creates the dialog, fits it while it is still hidden,
// and hands it to the presenter, whose result it drops.
constexpr int kRowIconSize = 20;

QLabel* iconLabel(IconName name)
{
    auto* icon = new QLabel;
    icon->setFixedSize(kRowIconSize, kRowIconSize);
    icon->setPixmap(
        ThemeIcons::bundledIcon(name, IconRole::primary).pixmap(kRowIconSize, kRowIconSize));
    return icon;
}

// The text is parsed as HTML, so callers must escape plain strings first, as withPlace() does.
QLabel* richText(const QString& html, const QString& style)
{
    auto* label = new QLabel(html);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setProperty("textStyle", style);
    return label;
}

// The place in bold, kept on one line.
QString withPlace(const QString& text, const QString& place)
{
    // Escaping comes before the spaces are replaced; the other way round, the ampersand of each
    // &nbsp; would itself be escaped and show as text. The place "Settings › General" becomes
    // "Settings&nbsp;›&nbsp;General", which word wrap can't split.
    return text.toHtmlEscaped() + u"<b>"_s + place.toHtmlEscaped().replace(u' ', u"&nbsp;"_s) +
           u"</b>."_s;
}

// A kind of transform: its icon, a bold title and a line on what it does.
QWidget* modePoint(IconName icon, const QString& title, const QString& html)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(iconLabel(icon), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QLabel(title);
    heading->setProperty("textStyle", u"titleSmall"_s);
    texts->addWidget(heading);
    auto* line = richText(html, u"bodySmall"_s);
    line->setProperty("textTone", u"variant"_s);
    texts->addWidget(line);
    layout->addLayout(texts, 1);
    // Puts the title on the row itself, so assistive tools can name the row as a whole.
    row->setAccessibleName(title);
    return row;
}

// Where to go for one more thing.
QWidget* pointer(IconName icon, const QString& html)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(iconLabel(icon), 0, Qt::AlignTop);
    auto* line = richText(html, u"bodySmall"_s);
    line->setProperty("textTone", u"variant"_s);
    layout->addWidget(line, 1);
    return row;
}

} // namespace

// The body is filled before it goes into the scroll area, and the focus and tab order are set
// last, when the widgets they name exist.
OnboardingDialog::OnboardingDialog(StateContainer& state, AppActions& actions, QWidget* parent,
                                   DesktopShortcutBinding* shortcutBinding)
    : ButtonDialog(parent)
{
    setObjectName(u"onboardingDialog"_s);
    setWindowTitle(u"Welcome to Quellor Text"_s);
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 20, 16, 12);
    auto* title = new QLabel(u"Welcome to Quellor Text"_s);
    title->setObjectName(u"onboardingTitle"_s);
    title->setProperty("textStyle", u"titleLarge"_s);
    header->addWidget(title, 1);
    m_close = new QToolButton;
    m_close->setObjectName(u"onboardingClose"_s);
    m_close->setIcon(ThemeIcons::icon(IconName::close));
    m_close->setIconSize(QSize(20, 20));
    m_close->setAutoRaise(true);
    m_close->setToolTip(u"Close"_s);
    m_close->setAccessibleName(u"Close"_s);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto* content = new QWidget;
    content->setObjectName(u"onboardingBody"_s);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(24, 4, 24, 20);
    body->setSpacing(16);
    m_hero = new HotkeyHero(state.appSettingsProvider());
    body->addWidget(m_hero);
    m_card = new AccessibilityPermissionCard(state.accessibilityStatusProvider(),
                                             state.accessibilityServiceProvider(),
                                             &state.hotkeyAnswersProvider());
    body->addWidget(m_card);
    // Without a binding the panel is left out and the rows below move up.
    if (shortcutBinding)
        body->addWidget(new DesktopShortcutsPanel(*shortcutBinding));
    body->addWidget(
        modePoint(IconName::bolt, u"Instant transforms"_s,
                  u"Case, formatting, JSON, encoding and more — offline, instant, no API key."_s
                      .toHtmlEscaped()));
    body->addWidget(modePoint(
        IconName::sparkle, u"AI transforms"_s,
        withPlace(u"Rewrite, summarize, translate — bring your own API key (optional) in "_s,
                  u"Settings › AI Models"_s)));
    body->addWidget(pointer(IconName::dashboard,
                            withPlace(u"Add custom transforms or translation languages in "_s,
                                      u"Settings › Transforms"_s)));
    body->addWidget(
        pointer(IconName::move, withPlace(u"Palette covering your text? Move it to an edge or "
                                          u"corner in "_s,
                                          u"Settings › General"_s)));
    // Takes up spare height, so the rows stay together at the top when the body is taller than
    // they need.
    body->addStretch();

    m_body = new QScrollArea;
    m_body->setObjectName(u"onboardingScroll"_s);
    m_body->setWidget(content);
    // The content follows the viewport's width, so its labels wrap instead of running past the
    // edge, where the hidden horizontal bar would give no way to reach them.
    m_body->setWidgetResizable(true);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns the content's background fill on; with both fills
    // off, the dialog's own background shows through.
    content->setAutoFillBackground(false);
    layout->addWidget(m_body, 1);

    auto* divider = new QFrame;
    divider->setProperty("themeRole", u"divider"_s);
    layout->addWidget(divider);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 12, 24, 16);
    m_documentation = new QPushButton(u"Documentation"_s);
    m_documentation->setObjectName(u"onboardingDocumentation"_s);
    m_documentation->setIcon(ThemeIcons::icon(IconName::book, IconRole::primary));
    m_documentation->setAccessibleName(u"Documentation"_s);
    // A push button in a dialog is auto-default, so with the focus on it Enter would open the
    // documentation. Turned off, Enter stays with "Get started".
    m_documentation->setAutoDefault(false);
    // Opens the pages in the browser; the welcome stays.
    connect(m_documentation, &QPushButton::clicked, &actions,
            [&actions] { actions.openDocumentation(); });
    footer->addWidget(m_documentation);
    footer->addStretch();
    m_getStarted = new QPushButton(u"Get started"_s);
    m_getStarted->setObjectName(u"onboardingGetStarted"_s);
    m_getStarted->setProperty("themeRole", u"filled"_s);
    m_getStarted->setAccessibleName(u"Get started"_s);
    connect(m_getStarted, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(m_getStarted);
    layout->addLayout(footer);
    setDefaultButton(m_getStarted);

    setTabOrder(m_close, m_card);
    // Puts the focus on the main button rather than on the close button, which was created first.
    m_getStarted->setFocus();
}

void OnboardingDialog::fitTo(QSize windowSize)
{
    // The outer max keeps both bounds at 1 or more in a tiny window. A window of 800 × 600 gives a
    // width of min(600, 752) = 600 and a height bound of min(660, 568) = 568; one 40 wide would
    // give -8, which becomes 1.
    const int width = std::max(1, std::min(kMaxWidth, windowSize.width() - 2 * kSideMargin));
    const int maxHeight =
        std::max(1, std::min(kMaxHeight, windowSize.height() - 2 * kTopBottomMargin));
    // As tall as its content wants, up to the bound; the body scrolls beyond it.
    QWidget* content = m_body->widget();
    // Wrapped text gets taller as it gets narrower, so the height is asked for at the final width;
    // the plain size hint serves a layout whose height doesn't depend on width.
    const int contentHeight = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                           : content->sizeHint().height();
    // What the header, divider and footer need: the whole dialog's hint less the scroll area's
    // share. With 120 for these and 400 of content the dialog is 520 tall; with 700 of content the
    // sum of 820 is cut to the bound, and the body scrolls.
    const int chrome = sizeHint().height() - m_body->sizeHint().height();
    setFixedSize(width, std::clamp(chrome + contentHeight, 1, maxHeight));
}

QFuture<QVariant> showOnboardingDialog(QWidget* window, StateContainer& state, AppActions& actions,
                                       DesktopShortcutBinding* shortcutBinding)
{
    auto* dialog = new OnboardingDialog(state, actions, window, shortcutBinding);
    // Without a window there is nothing to fit to, so the dialog keeps its natural size.
    if (window)
        dialog->fitTo(window->size());
    return presentDialog(window, dialog, OutsideClick::closes).then([](int) { return QVariant(); });
}
