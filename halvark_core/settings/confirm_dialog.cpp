// SPDX-License-Identifier: MIT
#include "halvark_core/settings/confirm_dialog.h"

#include "halvark_core/settings/settings_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Lays out a title, a wrapped question and two buttons, and maps them to the dialog result: Cancel
// rejects, the other button accepts. Key handling, the initial focus and growing to fit the
// wrapped text come from ButtonDialog, which needs to be told which button is the safe one.
ConfirmDialog::ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel,
                             QWidget* parent)
    : ButtonDialog(parent)
{
    setObjectName(u"confirmDialog"_s);
    setWindowTitle(title);
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(title);
    heading->setProperty("textStyle", u"titleMedium"_s);
    // Titles and texts come from the caller, so plain text keeps characters such as < from being
    // read as markup.
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    auto* body = new QLabel(text);
    body->setObjectName(u"confirmText"_s);
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    body->setMinimumWidth(360);
    layout->addWidget(body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = settings_widgets::textButton(u"Cancel"_s);
    cancel->setObjectName(u"cancel"_s);
    buttons->addWidget(cancel);
    auto* confirm = settings_widgets::filledButton(confirmLabel);
    confirm->setObjectName(u"confirm"_s);
    // Only a deliberate choice confirms: Enter runs the focused button, Cancel when none.
    confirm->setAutoDefault(false);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    // ButtonDialog sets the default and the focus again when the dialog is shown, since Qt may
    // have picked another default by then.
    setSafeButton(cancel);
}
