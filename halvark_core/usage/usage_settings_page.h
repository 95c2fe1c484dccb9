// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/settings/settings_page.h"

// The Usage page: tokens and estimated cost of the AI transforms. Until the summary panel
// is here, the page points to the command that prints it.
class UsageSettingsPage : public SettingsPage {
public:
    QString title() const override;
    QIcon icon() const override;
    QWidget* createWidget() override;
};
