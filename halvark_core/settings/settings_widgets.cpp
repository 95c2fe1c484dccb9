// SPDX-License-Identifier: MIT
#include "halvark_core/settings/settings_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace settings_widgets {

// Makes the widgets that settings pages are put together from. Each function returns a new widget
// without a parent, which the caller must add to a layout or delete. Looks are not set here as
// fonts or colours but as dynamic properties (textStyle, textTone, themeRole) for the theme to
// match, so they are set before the widget is first shown.
QWidget* row(const QString& title, const QString& subtitle, QWidget* control,
             QLabel** subtitleLabel)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(u"rowTitle"_s);
    titleLabel->setProperty("textStyle", u"bodyLarge"_s);
    titleLabel->setTextFormat(Qt::PlainText);
    texts->addWidget(titleLabel);
    auto* sub = new QLabel(subtitle);
    sub->setObjectName(u"rowSubtitle"_s);
    sub->setProperty("textStyle", u"bodySmall"_s);
    sub->setProperty("textTone", u"variant"_s);
    sub->setWordWrap(true);
    sub->setTextFormat(Qt::PlainText);
    // The label exists even without a subtitle, so a caller that took it through `subtitleLabel`
    // can fill it later; it must then show it too, as setting the text does not.
    sub->setVisible(!subtitle.isEmpty());
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    if (control) {
        layout->addWidget(control, 0, Qt::AlignVCenter);
        // The control is what a screen reader reaches; it carries the row's words.
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(title);
        // Words the control already has win, so a caller with its own sets them before calling
        // row(). Later changes to the subtitle label do not reach this description.
        if (control->accessibleDescription().isEmpty())
            control->setAccessibleDescription(subtitle);
        // With a buddy, an ampersand in the title marks a shortcut key that moves the focus to the
        // control.
        titleLabel->setBuddy(control);
    }
    if (subtitleLabel)
        *subtitleLabel = sub;
    return row;
}

QWidget* sectionDivider()
{
    auto* box = new QWidget;
    box->setFixedHeight(32);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setProperty("themeRole", u"divider"_s);
    // Aligned only vertically, the line keeps its thin height but still spans the full width.
    layout->addWidget(line, 0, Qt::AlignVCenter);
    return box;
}

QLabel* explanation(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("textStyle", u"bodySmall"_s);
    label->setProperty("textTone", u"variant"_s);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* errorText(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("textStyle", u"bodySmall"_s);
    label->setProperty("textTone", u"error"_s);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QToolButton* iconButton(IconName icon, const QString& tooltip)
{
    auto* button = new QToolButton;
    button->setIcon(ThemeIcons::icon(icon));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    // Tool buttons take the focus by Tab alone by default; this adds clicking.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* outlinedButton(IconName icon, const QString& text)
{
    auto* button = new QPushButton(ThemeIcons::icon(icon, IconRole::primary), text);
    button->setProperty("themeRole", u"outlined"_s);
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    // Inside a dialog Qt makes push buttons auto-default, and Enter could then press this one.
    button->setAutoDefault(false);
    return button;
}

QPushButton* textButton(const QString& text, IconName icon)
{
    QPushButton* button = textButton(text);
    button->setIcon(ThemeIcons::icon(icon, IconRole::primary));
    button->setIconSize(QSize(18, 18));
    return button;
}

QPushButton* textButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

QPushButton* filledButton(const QString& text)
{
    // Auto-default is left as Qt has it, unlike in the other buttons, so in a dialog Enter can
    // press this one.
    auto* button = new QPushButton(text);
    button->setProperty("themeRole", u"filled"_s);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace settings_widgets
