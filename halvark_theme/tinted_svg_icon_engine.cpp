// SPDX-License-Identifier: MIT
#include "halvark_theme/tinted_svg_icon_engine.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One parsed document per file for the life of the process: the files are tiny and a
// view asks for the same dozen icons again and again.
QSvgRenderer* rendererFor(const QString& path)
{
    // The map has no lock, so whatever leads here, render() and isNull() included, must run on one
    // thread at a time.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto found = renderers.find(path);
    if (found == renderers.end()) {
        QFile file(path);
        auto renderer = std::make_shared<QSvgRenderer>();
        if (file.open(QIODevice::ReadOnly))
            renderer->load(file.readAll());
        // Stored even when the file could not be opened or parsed, so a failure is remembered and
        // the file is not tried again. The returned pointer stays good when the hash grows,
        // because the renderer lives behind a shared_ptr.
        found = renderers.insert(path, renderer);
    }
    return found->get();
}

} // namespace

TintedSvgIconEngine::TintedSvgIconEngine(QString resourcePath, ColorFor colorFor)
    : m_path(std::move(resourcePath))
    , m_colorFor(std::move(colorFor))
{
}

QImage TintedSvgIconEngine::render(const QString& resourcePath, const QSize& size,
                                   const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer* renderer = rendererFor(resourcePath);
    // A failed file gives a transparent image of the requested size.
    if (!renderer->isValid() || size.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Square symbols, centred in whatever box is asked for.
    const int side = std::min(size.width(), size.height());
    // A 30x20 box gives side 20 and offsets 5 and 0.
    const QRectF box((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side);
    renderer->render(&painter, box);
    // Keep the shape's coverage, replace its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn multiplies the fill by the alpha already in the image: a half-covered edge pixel
    // gets half the colour's alpha. The symbol must therefore be drawn first, and its own colours
    // do not matter.
    painter.fillRect(image.rect(), color);
    return image;
}

QPixmap TintedSvgIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State,
                                          qreal scale)
{
    // A 24x24 icon at scale 1.5 is rendered at 36x36 device pixels.
    const QSize device = (QSizeF(size) * scale).toSize();
    // Asked on every call, so a changed colour leads to a different cache key and no entry has to
    // be cleared.
    const QColor color = m_colorFor(mode);
    const QString cacheKey = u"quellor-icon:%1:%2x%3:%4"_s.arg(m_path)
                                 .arg(device.width())
                                 .arg(device.height())
                                 .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap pixmap;
    if (!QPixmapCache::find(cacheKey, &pixmap)) {
        pixmap = QPixmap::fromImage(render(m_path, device, color));
        QPixmapCache::insert(cacheKey, pixmap);
    }
    // The scale is not in the key: 24x24 at 2.0 and 48x48 at 1.0 share one entry. So the ratio is
    // set after the lookup, on this copy only.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

QPixmap TintedSvgIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

void TintedSvgIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                                QIcon::State state)
{
    // The target's own pixel ratio picks the rendered size, which keeps icons sharp on
    // high-density screens; a painter without a device counts as 1.0.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
}

QSize TintedSvgIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    // Scalable: any size, kept square.
    const int side = std::min(size.width(), size.height());
    return QSize(side, side);
}

QIconEngine* TintedSvgIconEngine::clone() const
{
    // The copy asks the same colour function and, through the same path, shares the parsed
    // document and cached pixmaps.
    return new TintedSvgIconEngine(m_path, m_colorFor);
}

QString TintedSvgIconEngine::key() const
{
    return u"TintedSvgIconEngine"_s;
}

QString TintedSvgIconEngine::iconName()
{
    return QFileInfo(m_path).completeBaseName();
}

bool TintedSvgIconEngine::isNull()
{
    // May be the first call to load the file; render() then reuses the result.
    return !rendererFor(m_path)->isValid();
}
