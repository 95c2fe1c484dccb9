// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QIconEngine>
#include <QString>

#include <functional>

// Draws a single-colour SVG (Material Symbols are black paths on a transparent ground)
// in a colour chosen at paint time, so one file serves every theme and state. Pixmaps are
// kept in QPixmapCache under the file, size and colour.
class TintedSvgIconEngine : public QIconEngine {
public:
    // Answers the colour for a mode (normal, disabled, active, selected).
    using ColorFor = std::function<QColor(QIcon::Mode)>;

    TintedSvgIconEngine(QString resourcePath, ColorFor colorFor);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    QString iconName() override;
    bool isNull() override;

    // The image of the file at that size in that colour (device pixels).
    static QImage render(const QString& resourcePath, const QSize& size, const QColor& color);

private:
    QString m_path;
    ColorFor m_colorFor;
};
