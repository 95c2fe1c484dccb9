// SPDX-License-Identifier: MIT
#include "app/ui/shell/theme_cross_fade.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The old look of one window, drawn over it while it fades.
class FadingCover : public QWidget {
public:
    // The picture is scaled to this rectangle when painted, which is set once in the window's own
    // coordinates.
    FadingCover(QWidget& window, QPixmap picture)
        : QWidget(&window)
        , m_picture(std::move(picture))
    {
        setObjectName(u"themeCrossFade"_s);
        // Clicks reach the real widgets below, so the window stays usable during the fade.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window.rect());
    }

    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
    double m_opacity = 1.0;
};

// Windows rejected here take the new look at once, without a fade; an empty one would give no
// picture to draw.
bool coverable(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return window->isVisible() && !window->isMinimized() && type != Qt::ToolTip &&
           type != Qt::Popup && window->width() > 0 && window->height() > 0;
}

} // namespace

namespace ThemeCrossFade {

void run(const std::function<void()>& change, int durationMs)
{
    // All pictures are taken before `change()` runs, or they would show the new look. A QPointer
    // turns null if the change destroys its window, and the loop below then skips it.
    QList<std::pair<QPointer<QWidget>, QPixmap>> pictures;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (coverable(window))
            pictures.append({window, window->grab()});
    }
    change();
    for (auto& [window, picture] : pictures) {
        if (!window)
            continue;
        auto* cover = new FadingCover(*window, picture);
        cover->show();
        cover->raise();
        // Owned by the cover, which the window owns: closing a window for good in mid-fade frees
        // both.
        auto* fade = new QVariantAnimation(cover);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(durationMs);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(fade, &QVariantAnimation::valueChanged, cover,
                         [cover](const QVariant& value) { cover->setOpacity(value.toDouble()); });
        // Without this an invisible cover would stay behind after each theme change.
        QObject::connect(fade, &QVariantAnimation::finished, cover, &QObject::deleteLater);
        fade->start();
    }
}

} // namespace ThemeCrossFade
