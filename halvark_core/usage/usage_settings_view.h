// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/usage/usage_summary_panel.h"

#include <QFuture>
#include <QWidget>

class UsageRecorder;

// The Usage page of Settings: the summary panel over the recorded usage, whose Reset asks
// "Reset usage stats?" first and only then deletes every recorded event.
class UsageSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit UsageSettingsView(UsageRecorder& recorder, UsageTaskNames taskNames = {},
                               QWidget* parent = nullptr);

    UsageSummaryPanel* panel() const { return m_panel; }

private:
    // Asks, then clears; completes once the dialog has closed and the deletion (if any) is
    // done.
    QFuture<void> confirmReset();

    UsageRecorder& m_recorder;
    UsageSummaryPanel* m_panel = nullptr;
};
