// SPDX-License-Identifier: MIT
#include "halvark_core/settings/ai_settings_page.h"

#include "halvark_core/settings/settings_placeholder.h"

using namespace Qt::StringLiterals;

QString AiSettingsPage::title() const
{
    return u"AI Models"_s;
}

QIcon AiSettingsPage::icon() const
{
    return ThemeIcons::icon(IconName::aiModels);
}

QWidget* AiSettingsPage::createWidget()
{
    return settingsPlaceholder(
        IconName::aiModels, u"Choosing a provider and its models comes to this page soon"_s,
        u"Meanwhile, store an API key in your keyring with\n"
        u"Quellor_Text key set PROVIDER\n"
        u"and list a provider's models with Quellor_Text models PROVIDER."_s);
}
