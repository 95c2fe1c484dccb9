// SPDX-License-Identifier: MIT
#include "halvark_core/usage/usage_settings_page.h"

#include "halvark_core/usage/usage_settings_view.h"
#include "halvark_theme/theme_icons.h"

using namespace Qt::StringLiterals;

// Supplies the Usage page's sidebar entry and content. Each createWidget() call builds a new view
// with a copy of the task names and the same recorder, which must outlive page and views.
UsageSettingsPage::UsageSettingsPage(UsageRecorder& recorder, UsageTaskNames taskNames)
    : m_recorder(recorder)
    , m_taskNames(std::move(taskNames))
{
}

QString UsageSettingsPage::title() const
{
    return u"Usage"_s;
}

QIcon UsageSettingsPage::icon() const
{
    return ThemeIcons::icon(IconName::usage);
}

QWidget* UsageSettingsPage::createWidget()
{
    return new UsageSettingsView(m_recorder, m_taskNames);
}
