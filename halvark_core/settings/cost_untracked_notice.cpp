// SPDX-License-Identifier: MIT
#include "halvark_core/settings/cost_untracked_notice.h"

#include "halvark_core/settings/provider_settings_rules.h"
#include "halvark_theme/theme_icons.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

// Shows one fixed sentence beside an info icon; the text is set once here and does not change, and
// the widget leaves it to its owner when to appear.
CostUntrackedNotice::CostUntrackedNotice(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"costUntrackedNotice"_s);
    const QString text = QString::fromUtf16(provider_settings::kCostUntracked);
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(ThemeIcons::icon(IconName::info, IconRole::onSurfaceVariant).pixmap(16, 16));
    // Keeps the icon beside the first line when the sentence wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text);
    label->setProperty("textStyle", u"bodySmall"_s);
    label->setProperty("textTone", u"variant"_s);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The stretch gives the label all the width the icon leaves.
    row->addWidget(label, 1);
}
