// SPDX-License-Identifier: MIT
#include "halvark_core/settings/prefs_section_header.h"

#include <QAccessible>
#include <QLabel>

using namespace Qt::StringLiterals;

QLabel* prefsSectionHeader(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setObjectName(u"sectionHeader"_s);
    label->setProperty("textStyle", u"titleMedium"_s);
    label->setProperty("textTone", u"primary"_s);
    label->setContentsMargins(0, 0, 0, 8);
    label->setTextFormat(Qt::PlainText);
    // Screen readers announce it as the heading it looks like.
    label->setAccessibleName(title);
    return label;
}
