// SPDX-License-Identifier: MIT
#include "app/ui/components/icon_view.h"

#include <QPainter>

// Paints a theme icon into a fixed square, greyed by the icon's disabled mode when the widget is
// disabled. It takes neither focus nor mouse events, so clicks reach what lies beneath, and
// setIcon repaints only for a different name or role.
IconView::IconView(IconName name, IconRole role, int size, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_role(role)
    , m_icon(ThemeIcons::icon(name, role))
    , m_size(size)
{
    setFixedSize(size, size);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setIcon(IconName name, IconRole role)
{
    if (name == m_name && role == m_role)
        return;
    m_name = name;
    m_role = role;
    m_icon = ThemeIcons::icon(name, role);
    update();
}

QSize IconView::sizeHint() const
{
    return {m_size, m_size};
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_icon.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}
