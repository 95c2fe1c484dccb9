// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QPointer>

class QPushButton;

// The base of every dialog of the program. Enter and Space run the button that has the
// focus, whatever its emphasis: a plain button ignores Enter in a bare QDialog, which then
// runs its default instead (Enter on "Cancel" deleted the thing). The default button runs
// only when the focus is on something that is not a button (a field, a list). Its
// drop-downs and spin boxes take the wheel only when focused (WheelGuard). It grows to
// the height its wrapped lines need whenever its content changes (an error line appears).
class ButtonDialog : public QDialog {
    Q_OBJECT

public:
    explicit ButtonDialog(QWidget* parent = nullptr);

    // What Enter runs while the focus is on no button.
    void setDefaultButton(QPushButton* button);
    QPushButton* defaultButton() const;
    // For a confirmation of something that cannot be undone: the safe answer is the default
    // and holds the focus when the dialog opens, so an Enter pressed at once loses nothing.
    void setSafeButton(QPushButton* button);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QPushButton> m_default;
    bool m_focusDefault = false;
};
