// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_theme/theme_icons.h"

#include <QVariantAnimation>
#include <QWidget>

// The icon set's progress symbol, turning while it is shown.
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(int size, IconRole role = IconRole::primary, QWidget* parent = nullptr);

    bool isTurning() const { return m_turn.state() == QAbstractAnimation::Running; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    QIcon m_icon;
    QVariantAnimation m_turn;
};
