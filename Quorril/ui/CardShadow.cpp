/*
 * Draws the card shadow on the CPU and hands it to the scene graph as one texture. Each style
 * setter goes through change(), which ignores equal values and otherwise marks the image stale and
 * schedules an update. Size, visibility and device-pixel-ratio changes do the same.
 * updatePaintNode renders a new image only when it is stale, and drops its node while nothing
 * would be seen.
 */
#include "CardShadow.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorril {

CardShadow::CardShadow(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

template <typename T>
void CardShadow::change(T &member, const T &value)
{
    // Equal values emit nothing, so a binding that reassigns the same value causes no redraw.
    if (member == value)
        return;
    member = value;
    Q_EMIT styleChanged();
    redraw();
}

void CardShadow::setRadius(double radius) { change(m_radius, radius); }
void CardShadow::setColor(const QColor &color) { change(m_color, color); }
void CardShadow::setBlur(double blur) { change(m_blur, blur); }
void CardShadow::setOffsetX(double x) { change(m_offset, QPointF(x, m_offset.y())); }
void CardShadow::setOffsetY(double y) { change(m_offset, QPointF(m_offset.x(), y)); }

void CardShadow::redraw()
{
    m_stale = true;
    update();
}

void CardShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        redraw();
}

void CardShadow::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemVisibleHasChanged || change == ItemDevicePixelRatioHasChanged)
        redraw();
}

QImage CardShadow::render(QSizeF size, double devicePixelRatio, QPointF *origin) const
{
    // About one layer per 0.83 points of blur, kept between 2 and 12: a blur of 4 gives ceil(4.8)
    // = 5 layers.
    const int layers = std::clamp(int(std::ceil(m_blur * 1.2)), 2, 12);
    std::vector<double> shares(layers);
    double total = 0;
    for (int i = 0; i < layers; ++i) {
        const double t = 2 * (i + 0.5) / layers - 1; // -1 inside .. 1 beyond the edge
        // Bell-curve weights: with 5 layers t is -0.8, -0.4, 0, 0.4 and 0.8, and the middle layer,
        // at the card's edge, weighs most.
        shares[i] = std::exp(-2 * t * t);
        total += shares[i];
    }
    // Room for the outermost layer plus one point for antialiasing: a blur of 4 gives a margin of
    // 5.
    const double margin = std::ceil(std::max(0.0, m_blur)) + 1;
    const QRectF bounds = QRectF(m_offset, size).adjusted(-margin, -margin, margin, margin);
    // Rounded outwards to whole points so the image covers every partly covered pixel; origin
    // tells the caller where it lies.
    const QPoint corner(int(std::floor(bounds.left())), int(std::floor(bounds.top())));
    const QSize extent(int(std::ceil(bounds.right())) - corner.x(), int(std::ceil(bounds.bottom())) - corner.y());
    *origin = corner;
    QImage image((QSizeF(extent) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.translate(-QPointF(corner));
    for (int i = 0; i < layers; ++i) {
        // The same t as above, scaled by blur: with a blur of 4 and 5 layers, the rectangles grow
        // by -3.2, -1.6, 0, 1.6 and 3.2 points per side.
        const double spread = m_blur * (2 * (i + 0.5) / layers - 1);
        const QRectF layer(m_offset.x() - spread, m_offset.y() - spread, std::max(0.0, size.width() + 2 * spread),
                           std::max(0.0, size.height() + 2 * spread));
        QColor colour = m_color;
        // The shares sum to one, so the layers split the colour's alpha between them.
        colour.setAlphaF(float(m_color.alphaF() * shares[i] / total));
        painter.setBrush(colour);
        // Inner layers lose corner radius and outer ones gain it, so the outlines stay concentric.
        // A radius that would not be positive gives square corners.
        const double radius = std::max(0.0, m_radius + spread);
        if (radius > 0)
            painter.drawRoundedRect(layer, radius, radius);
        else
            painter.drawRect(layer);
    }
    return image;
}

QSGNode *CardShadow::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    // Nothing to show: the node is deleted and the image marked stale, so the next visible frame
    // renders afresh.
    if (!isVisible() || width() <= 0 || height() <= 0 || m_color.alpha() == 0) {
        delete node;
        m_stale = true;
        return nullptr;
    }
    // A node that is not stale is reused as it is; the texture is rebuilt only after redraw().
    if (node && !m_stale)
        return node;
    m_stale = false;
    QPointF origin;
    const QImage image = render(size(), window()->effectiveDevicePixelRatio(), &origin);
    // The only node this item returns is an image node, so the cast holds for any node handed
    // back.
    auto *imageNode = static_cast<QSGImageNode *>(node);
    if (!imageNode)
        imageNode = window()->createImageNode();
    imageNode->setTexture(window()->createTextureFromImage(image));
    // The node takes ownership of the new texture, so nothing else needs to delete it.
    imageNode->setOwnsTexture(true);
    // Placed in item coordinates at origin, which lies up and to the left of the item by the
    // margin, shifted by the offset.
    imageNode->setRect(QRectF(origin, image.deviceIndependentSize()));
    return imageNode;
}

} // namespace quorril
