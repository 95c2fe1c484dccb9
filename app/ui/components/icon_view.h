// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_theme/theme_icons.h"

#include <QIcon>
#include <QWidget>

// An icon of the program's set at a fixed size, painted when the widget paints so it
// takes the theme's colours of that moment (a QLabel's pixmap would keep the old ones).
class IconView : public QWidget {
    Q_OBJECT

public:
    IconView(IconName name, IconRole role, int size, QWidget* parent = nullptr);

    void setIcon(IconName name, IconRole role);
    IconName iconName() const { return m_name; }
    IconRole iconRole() const { return m_role; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconName m_name;
    IconRole m_role;
    QIcon m_icon;
    int m_size;
};
