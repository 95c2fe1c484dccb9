// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>

// The model-tier selector's face: signal bars, the label and a drop-down arrow in a rounded
// box, outlined while each transform chooses its own tier and filled with the accent
// container while a tier is locked.
class TierSelectorButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit TierSelectorButton(QWidget* parent = nullptr);

    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    bool m_locked = false;
};
