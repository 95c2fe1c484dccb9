// SPDX-License-Identifier: MIT
#include "halvark_core/settings/settings_placeholder.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Builds a static page with an icon, a heading and a wrapping body text in one column, centred
// sideways and held near the top by the stretch at the end. The page comes back without a parent,
// so the caller has to place or delete it; the labels belong to it through its layout.
QWidget* settingsPlaceholder(IconName icon, const QString& heading, const QString& body)
{
    auto* page = new QWidget;
    page->setObjectName(u"placeholderPage"_s);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 48, 0, 0);
    layout->setSpacing(12);
    auto* image = new QLabel;
    image->setPixmap(ThemeIcons::icon(icon, IconRole::onSurfaceVariant).pixmap(48, 48));
    image->setAlignment(Qt::AlignHCenter);
    // A picture has no words, so a screen reader gets the heading instead.
    image->setAccessibleName(heading);
    layout->addWidget(image);
    auto* title = new QLabel(heading);
    title->setProperty("textStyle", u"titleMedium"_s);
    title->setAlignment(Qt::AlignHCenter);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    auto* text = new QLabel(body);
    text->setProperty("textTone", u"variant"_s);
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    layout->addStretch();
    return page;
}
