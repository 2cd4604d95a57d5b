/*
 * Turns the artwork into posed device-pixel images in two stages. The constructor scales the idle
 * artwork once, with its shadow blurred into the same layer. It also cuts the closed-eye artwork
 * through two feathered windows, one for blinks and one for sleep. Each layer keeps its origin
 * relative to the pivot at the box's bottom centre. render() then only rotates and stretches these
 * layers about the pivot for one pose, giving images with whole-pixel origins.
 */
#include "PetFigureRenderer.h"

#include "PetImageEffects.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace quorril {

namespace {
// Leans turn and breaths stretch about the bottom centre of the box, so the figure's base stays in
// place.
constexpr QPointF pivot(PetFigureRenderer::boxSize / 2, PetFigureRenderer::boxSize);
constexpr qreal shadowRadius = 8, shadowOffsetY = 5, shadowOpacity = 0.22;

// The renderer keeps the scaled layers; the full-size artwork goes once they are made.
PetFigureArtwork withoutImages(PetFigureArtwork artwork)
{
    artwork.idle = QImage();
    artwork.eyesClosed = QImage();
    return artwork;
}
} // namespace

PetFigureRenderer::PetFigureRenderer(const PetFigureArtwork &artwork, qreal characterScale, qreal devicePixelRatio)
    : m_artwork(withoutImages(artwork))
    , m_dpr(devicePixelRatio)
    , m_k(0.75 * characterScale * devicePixelRatio)
{
    m_figure = withShadow(scaled(artwork.idle, {}));
    const Layer eyes = scaled(artwork.eyesClosed, artwork.eyesOffset);
    m_blinkEyes = eyesThrough(eyes, artwork.blinkWindowSize);
    m_sleepEyes = eyesThrough(eyes, artwork.sleepWindowSize);
}

QTransform PetFigureRenderer::boxTransform(qreal characterScale, qreal breathPhase, qreal lean)
{
    QTransform t;
    t.translate(pivot.x(), pivot.y());
    t.rotate(lean);
    // At full breath the box grows 1.5% taller and only 0.55% wider.
    t.scale(0.75 * characterScale * (1 + 0.0055 * breathPhase), 0.75 * characterScale * (1 + 0.015 * breathPhase));
    t.translate(-pivot.x(), -pivot.y());
    return t;
}

int PetFigureRenderer::breathResolution(qreal characterScale, qreal devicePixelRatio)
{
    // This counts how many device pixels the box's height grows at full breath, with a minimum of
    // 1, so each breath level is one pixel.
    return std::max(1, int(std::lround(0.015 * boxSize * 0.75 * characterScale * devicePixelRatio)));
}

PetFigureRenderer::Layer PetFigureRenderer::scaled(const QImage &image, QSizeF offset) const
{
    if (image.isNull())
        return {};
    QSizeF fitted = image.size();
    // The image is fitted inside the box keeping its aspect, then centred and moved by the offset.
    // For example, a 1000×500 image in a box of side B becomes B wide and B/2 tall, with its top
    // at B/4.
    fitted.scale(boxSize, boxSize, Qt::KeepAspectRatio);
    const QPointF topLeft((boxSize - fitted.width()) / 2 + offset.width(),
                          (boxSize - fitted.height()) / 2 + offset.height());
    // The artwork is scaled straight to device pixels once here, so posing never resamples the
    // full-size artwork; each side is at least 1 pixel.
    const QSize pixels(std::max(1, int(std::lround(fitted.width() * m_k))),
                       std::max(1, int(std::lround(fitted.height() * m_k))));
    return {image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied),
            (topLeft - pivot) * m_k};
}

PetFigureRenderer::Layer PetFigureRenderer::withShadow(const Layer &figure) const
{
    if (figure.image.isNull())
        return {};
    // The shadow is cast before the figure is scaled, so it scales with it.
    const qreal sigma = shadowRadius / 2 * m_k;
    const qreal drop = shadowOffsetY * m_k;
    // Three sigmas hold almost all of the blur. At m_k 1.5, sigma is 6, pad 18 and drop 7.5, so
    // the canvas grows 36 pixels across and 44 down.
    const int pad = int(std::ceil(3 * sigma));
    QImage shadow(figure.image.size() + QSize(2 * pad, 2 * pad + int(std::ceil(drop))),
                  QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QPointF(pad, pad + drop),
                          PetImageEffects::silhouette(figure.image, QColor::fromRgbF(0, 0, 0, shadowOpacity)));
    }
    // One layer for both, so that a pose turns and scales a single image.
    QImage layer = PetImageEffects::blurred(shadow, sigma);
    QPainter(&layer).drawImage(pad, pad, figure.image);
    // Moving the origin back by the padding keeps the figure where scaled() placed it.
    return {layer, figure.origin - QPointF(pad, pad)};
}

PetFigureRenderer::Layer PetFigureRenderer::eyesThrough(const Layer &eyes, QSizeF windowSize) const
{
    if (eyes.image.isNull() || windowSize.isEmpty())
        return {};
    // The window: a capsule around the box centre, its edge feathered.
    const qreal sigma = m_artwork.featherRadius * m_k;
    // The extra pixel keeps the capsule's edge off the mask's border even when there is no
    // feather.
    const int pad = int(std::ceil(3 * sigma)) + 1;
    QRectF window(QPointF(0, 0), windowSize * m_k);
    window.moveCenter((QPointF(boxSize / 2 + m_artwork.windowOffset.width(),
                               boxSize / 2 + m_artwork.windowOffset.height())
                       - pivot)
                      * m_k);
    const QRect bounds = window.toAlignedRect().adjusted(-pad, -pad, pad, pad);
    QImage mask(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-bounds.topLeft());
        QPainterPath capsule;
        capsule.addRoundedRect(window, window.height() / 2, window.height() / 2);
        painter.fillPath(capsule, Qt::white);
    }
    mask = PetImageEffects::blurred(mask, sigma);
    QImage cut(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    cut.fill(Qt::transparent);
    QPainter painter(&cut);
    painter.drawImage(eyes.origin - QPointF(bounds.topLeft()), eyes.image);
    // DestinationIn keeps the eyes only where the mask is opaque, fading them across the feathered
    // edge.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    return {cut, QPointF(bounds.topLeft())};
}

QImage PetFigureRenderer::draw(const QTransform &transform, const Layer &layer, QPoint *origin)
{
    if (layer.image.isNull())
        return {};
    const QRect bounds = transform.mapRect(QRectF(layer.origin, layer.image.size())).toAlignedRect();
    *origin = bounds.topLeft();
    if (bounds.isEmpty())
        return {};
    QImage canvas(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-bounds.topLeft());
    // This is combined after the translation, so layer points are first posed and then moved into
    // canvas coordinates.
    painter.setTransform(transform, true);
    painter.drawImage(layer.origin, layer.image);
    return canvas;
}

PetFigureFrame PetFigureRenderer::render(const PetFigurePose &pose) const
{
    // Pre-scaled pixels relative to the pivot, to device pixels of the box.
    QTransform t;
    // The layers are already at device scale, so only lean and breath apply here. The pivot goes
    // to its device position plus the quarter-pixel offset the item snapped off.
    t.translate(pose.subpixel.x() + pivot.x() * m_dpr, pose.subpixel.y() + pivot.y() * m_dpr);
    t.rotate(pose.lean);
    t.scale(1 + 0.0055 * pose.breathPhase, 1 + 0.015 * pose.breathPhase);
    PetFigureFrame frame;
    frame.base = draw(t, m_figure, &frame.baseOrigin);
    frame.eyes = draw(t, pose.sleepWindow ? m_sleepEyes : m_blinkEyes, &frame.eyesOrigin);
    return frame;
}

} // namespace quorril
