// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QVariantAnimation>
#include <QWidget>

// A progress spinner: the set's progress symbol turning once a second. It turns only while
// it is visible, so a hidden screen costs nothing.
class Spinner : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTurnMs = 1000;

    explicit Spinner(int size, QWidget* parent = nullptr);

    bool isTurning() const;
    double angle() const { return m_angle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QIcon m_icon;
    QVariantAnimation m_turn;
    double m_angle = 0;
    int m_size;
};
