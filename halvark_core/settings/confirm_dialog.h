// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

// A question with Cancel and a filled confirming button; dismissing it counts as no.
class ConfirmDialog : public QDialog {
    Q_OBJECT

public:
    ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel,
                  QWidget* parent = nullptr);
};
