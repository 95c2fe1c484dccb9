// SPDX-License-Identifier: MIT
#include "halvark_core/settings/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The drop-down or spin box `widget` is or is part of (a spin box's line edit), if any.
QWidget* wheelControl(QWidget* widget, const QWidget* root)
{
    for (QWidget* w = widget; w && w != root; w = w->parentWidget()) {
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

WheelGuard::WheelGuard(QWidget* root)
    : QObject(root)
    , m_root(root)
{
    setObjectName(u"wheelGuard"_s);
    // On the application: the controls are made and remade after the guard.
    qApp->installEventFilter(this);
}

void WheelGuard::protect(QWidget* root)
{
    if (!root || root->findChild<WheelGuard*>(u"wheelGuard"_s, Qt::FindDirectChildrenOnly))
        return;
    new WheelGuard(root);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Wheel && type != QEvent::Show) || !m_root || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!m_root->isAncestorOf(widget))
        return false;
    QWidget* control = wheelControl(widget, m_root);
    if (!control)
        return false;
    if (type == QEvent::Show) {
        // The wheel must not hand them the focus (Qt's default for both) on its way past.
        if (control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (control->hasFocus())
        return false;
    // Ignored and filtered: Qt offers the wheel to the parents, up to the scrolling page.
    event->ignore();
    return true;
}
