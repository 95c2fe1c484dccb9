// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

// The strip above the palette's preview that changes its height: 14 pixels across the full
// width with a top border and a small centred grip, the up-down cursor over it. Each drag
// step reports its vertical distance (positive downwards).
class PreviewResizeHandle : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 14;
    static constexpr int kGripWidth = 36;
    static constexpr int kGripHeight = 4;

    explicit PreviewResizeHandle(QWidget* parent = nullptr);

signals:
    void dragged(double dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    double m_lastY = 0;
};
