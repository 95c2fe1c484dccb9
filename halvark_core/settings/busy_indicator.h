// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QVariantAnimation;

// A turning progress ring in the theme's primary colour, for work whose end is not known
// (a listing, a keyring read, a summary). It turns only while it is shown.
class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(int diameter = 24, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    QVariantAnimation* m_turn = nullptr;
};
