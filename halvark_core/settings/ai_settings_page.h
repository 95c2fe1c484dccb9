// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/settings/settings_page.h"

// The AI Models page: the provider, a model per tier, the API key and the server address.
// Until the provider panel is here, the page says how to set these up from the command line.
class AiSettingsPage : public SettingsPage {
public:
    QString title() const override;
    QIcon icon() const override;
    QWidget* createWidget() override;
};
