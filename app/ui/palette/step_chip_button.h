// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui/models/step_chip.h"

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

// One step of the chain trail, drawn from its StepChip: applied steps filled with the
// accent colour, undone ones faded with a thin outline, the current one in a bolder face.
// A change of colours fades over 200 ms.
class StepChipButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit StepChipButton(const StepChip& chip, QWidget* parent = nullptr);

    const StepChip& chip() const { return m_chip; }
    void setChip(const StepChip& chip);

    // The colours it is heading for (the end of a running fade).
    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Colors {
        QColor fill;
        QColor text;
        QColor outline;
    };
    Colors target() const;
    Colors shown() const;
    QFont labelFont() const;

    StepChip m_chip;
    Colors m_from;
    double m_progress = 1.0;
    QVariantAnimation m_fade;
};
