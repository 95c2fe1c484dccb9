// SPDX-License-Identifier: MIT
#include "halvark_core/settings/button_dialog.h"

#include "halvark_core/settings/wheel_guard.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>

ButtonDialog::ButtonDialog(QWidget* parent)
    : QDialog(parent)
{
    WheelGuard::protect(this);
}

void ButtonDialog::setDefaultButton(QPushButton* button)
{
    m_default = button;
    m_focusDefault = false;
    if (button)
        button->setDefault(true);
}

QPushButton* ButtonDialog::defaultButton() const
{
    return m_default;
}

void ButtonDialog::setSafeButton(QPushButton* button)
{
    setDefaultButton(button);
    m_focusDefault = true;
    if (button)
        button->setFocus(Qt::OtherFocusReason);
}

void ButtonDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    // The dialog's own focus child: where the keyboard is within it.
    if (auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        button && isAncestorOf(button)) {
        if (button->isEnabled())
            button->click();
        return;
    }
    if (m_default) {
        if (m_default->isVisibleTo(this) && m_default->isEnabled())
            m_default->click();
        return;
    }
    // No default named: Enter does nothing rather than run a button Qt picked itself.
}

bool ButtonDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // A window's layout keeps it at least as large as its minimum size, which counts a
    // wrapped line as one: text that wraps, or an error line shown later, would be cut.
    if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) &&
        hasHeightForWidth()) {
        const int needed = heightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }
    return handled;
}

void ButtonDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_default)
        return;
    // Parented by now: Qt keeps one default per dialog, and may have picked another.
    m_default->setDefault(true);
    if (m_focusDefault && !event->spontaneous())
        m_default->setFocus(Qt::OtherFocusReason);
}
