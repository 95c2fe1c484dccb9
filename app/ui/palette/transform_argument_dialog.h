// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/settings/button_dialog.h"

#include <QFuture>

#include <optional>

class QLineEdit;
class QPushButton;

// Asks for the argument of a transform that needs one (a language, an instruction).
class TransformArgumentDialog : public ButtonDialog {
    Q_OBJECT

public:
    TransformArgumentDialog(const QString& title, const QString& label, const QString& hint,
                            QWidget* parent = nullptr);

    // The trimmed argument, or none when cancelled; "Run" stays off for blank text.
    // Cancelling the returned future closes the dialog.
    static QFuture<std::optional<QString>> ask(QWidget* parent, const QString& hint,
                                               const QString& label, const QString& title);

    QString argument() const;
    QLineEdit* field() const { return m_field; }
    QPushButton* runButton() const { return m_run; }

private:
    void submit();

    QLineEdit* m_field = nullptr;
    QPushButton* m_run = nullptr;
};
