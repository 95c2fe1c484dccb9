// SPDX-License-Identifier: MIT
#pragma once

#include <QSizeGrip>

// The palette's corner grip: the frameless palette window is resized by dragging it (the
// window manager does the move where it can). The new size is stored by the controller
// that watches the window's resizes.
class PaletteSizeGrip : public QSizeGrip {
    Q_OBJECT

public:
    static constexpr int kSize = 14;

    explicit PaletteSizeGrip(QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
