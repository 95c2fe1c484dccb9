// SPDX-License-Identifier: MIT
#include "halvark_core/usage/usage_settings_page.h"

#include "halvark_core/settings/settings_placeholder.h"

using namespace Qt::StringLiterals;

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
    return settingsPlaceholder(
        IconName::usage, u"Usage and cost come to this page soon"_s,
        u"Meanwhile, Quellor_Text usage --period 30d prints the tokens and "
        u"the estimated cost of your AI transforms, by task and by model."_s);
}
