// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/settings/settings_page.h"
#include "halvark_core/usage/usage_summary_panel.h"

class UsageRecorder;

// The Usage page: tokens and estimated cost of the AI transforms.
class UsageSettingsPage : public SettingsPage {
public:
    explicit UsageSettingsPage(UsageRecorder& recorder, UsageTaskNames taskNames = {});

    QString title() const override;
    QIcon icon() const override;
    QWidget* createWidget() override;

private:
    UsageRecorder& m_recorder;
    UsageTaskNames m_taskNames;
};
