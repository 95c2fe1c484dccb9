// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/settings/settings_page.h"

#include <functional>

class AiSettingsView;

// The AI Models page: the provider, a model per tier, the API key and the server address.
class AiSettingsPage : public SettingsPage {
public:
    // Makes the page's view, bound to the configuration the application keeps.
    explicit AiSettingsPage(std::function<AiSettingsView*()> makeView);

    QString title() const override;
    QIcon icon() const override;
    QWidget* createWidget() override;
    void windowClosed(QWidget* content) override;

private:
    std::function<AiSettingsView*()> m_makeView;
};
