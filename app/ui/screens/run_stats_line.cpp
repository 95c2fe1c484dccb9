// SPDX-License-Identifier: MIT
#include "app/ui/screens/run_stats_line.h"

#include "app/ui/components/icon_view.h"
#include "app/ui/components/view_style.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

// Builds both icons and the label once, left to right; a later run changes only their content and
// the lock's visibility.
RunStatsLine::RunStatsLine(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"runStatsLine"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_timer = new IconView(IconName::timer, IconRole::onSurfaceVariant, 14);
    layout->addWidget(m_timer);
    m_text = ViewStyle::label(QString(), u"bodySmall"_s, u"variant"_s);
    m_text->setObjectName(u"runStatsText"_s);
    layout->addWidget(m_text);
    m_lock = new IconView(IconName::lock, IconRole::primary, 14);
    m_lock->setObjectName(u"runStatsLock"_s);
    layout->addWidget(m_lock);
}

void RunStatsLine::setStats(const QString& line, const QString& tooltip, bool tierLocked)
{
    m_text->setText(line);
    setToolTip(tooltip);
    m_text->setToolTip(tooltip);
    // Gives assistive tools the same words as the label, since the widget itself has no text.
    setAccessibleName(line);
    m_lock->setVisible(tierLocked);
}

bool RunStatsLine::lockShown() const
{
    // isHidden() reflects the lock's own flag, so the answer holds even while the line or its
    // window is off screen, when isVisible() would be false.
    return !m_lock->isHidden();
}
