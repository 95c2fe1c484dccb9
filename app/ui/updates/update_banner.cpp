// SPDX-License-Identifier: MIT
#include "app/ui/updates/update_banner.h"

#include "app/services/platform/app_actions.h"
#include "app/ui/components/elided_label.h"
#include "halvark_theme/theme_icons.h"
#include "halvark_updates/update_scheduler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Builds a one-row bar whose visibility and text follow the release held by the scheduler. The
// buttons only pass the click on to the scheduler or the actions object; none of them hides the
// bar itself. It changes when the scheduler emits `changed` and `render()` reads the value again.
UpdateBanner::UpdateBanner(UpdateScheduler& scheduler, AppActions& actions, QWidget* parent)
    : QFrame(parent)
    , m_scheduler(scheduler)
{
    setObjectName(u"updateBanner"_s);
    setProperty("themeRole", u"banner"_s);
    setAccessibleName(u"Update available"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(8);

    m_icon = new QLabel;
    m_icon->setObjectName(u"updateIcon"_s);
    m_icon->setFixedSize(20, 20);
    m_icon->setPixmap(
        ThemeIcons::bundledIcon(IconName::update, IconRole::onSecondaryContainer).pixmap(20, 20));
    row->addWidget(m_icon);

    m_message = new ElidedLabel(1);
    m_message->setObjectName(u"updateMessage"_s);
    // The stretch gives spare width to the message, which pushes the buttons to the right edge.
    row->addWidget(m_message, 1);

    m_changelog = new QPushButton(u"View changelog"_s);
    m_changelog->setObjectName(u"viewChangelog"_s);
    m_changelog->setAccessibleName(m_changelog->text());
    // With `actions` as context the connection ends when that object does, so the captured
    // reference is not used afterwards.
    connect(m_changelog, &QPushButton::clicked, &actions, [&actions] { actions.openChangelog(); });
    row->addWidget(m_changelog);

    m_skip = new QPushButton(u"Skip this version"_s);
    m_skip->setObjectName(u"skipVersion"_s);
    m_skip->setAccessibleName(m_skip->text());
    connect(m_skip, &QPushButton::clicked, &scheduler, &UpdateScheduler::skipCurrent);
    row->addWidget(m_skip);

    m_dismiss = new QToolButton;
    m_dismiss->setObjectName(u"dismissUpdate"_s);
    m_dismiss->setIcon(ThemeIcons::icon(IconName::close, IconRole::onSecondaryContainer));
    m_dismiss->setIconSize(QSize(18, 18));
    m_dismiss->setToolTip(u"Dismiss"_s);
    m_dismiss->setAccessibleName(u"Dismiss"_s);
    m_dismiss->setAutoRaise(true);
    connect(m_dismiss, &QToolButton::clicked, &scheduler, &UpdateScheduler::dismiss);
    row->addWidget(m_dismiss);

    connect(&scheduler, &UpdateScheduler::changed, this, &UpdateBanner::render);
    // Picks up a release announced before this bar existed; the signal reports later changes only.
    render();
}

void UpdateBanner::render()
{
    const auto& release = m_scheduler.value();
    setVisible(release.has_value());
    // The old text may stay, since the bar is hidden and the next release overwrites it.
    if (!release)
        return;
    const QString text = u"Quellor Text "_s + release->version + u" is available."_s;
    m_message->setText(text);
    // Keeps the full sentence within reach where the label has to shorten it.
    m_message->setToolTip(text);
    m_message->setAccessibleName(text);
}
