// SPDX-License-Identifier: MIT
#include "halvark_core/settings/ai_settings_page.h"

#include "halvark_core/settings/ai_settings_view.h"
#include "halvark_theme/theme_icons.h"

using namespace Qt::StringLiterals;

// Describes the settings page by title and icon, and leaves making its view to the function it was
// given, called anew for each createWidget().
AiSettingsPage::AiSettingsPage(std::function<AiSettingsView*()> makeView)
    : m_makeView(std::move(makeView))
{
}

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
    return m_makeView();
}

void AiSettingsPage::windowClosed(QWidget* content)
{
    // The cast gives null for a null or different widget, which is then ignored.
    if (auto* view = qobject_cast<AiSettingsView*>(content))
        view->forgetUnsaved();
}
