// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/settings/button_dialog.h"

// A question about something that cannot be undone, with Cancel and a filled confirming
// button. Cancel is the default and has the focus when it opens; dismissing it counts as no.
class ConfirmDialog : public ButtonDialog {
    Q_OBJECT

public:
    ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel,
                  QWidget* parent = nullptr);
};
