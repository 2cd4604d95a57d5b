/*
 * Shows a bundled SVG symbol tinted in `color` as a scene-graph image node. Any change to name,
 * colour, size, visibility or pixel ratio marks the node stale and asks for an update.
 * `updatePaintNode()` then builds a texture from `render()`, which keeps every image it draws in a
 * process-wide table keyed by name, colour and pixel size.
 */
#include "SymbolImage.h"

#include "foundation/Icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSvgRenderer>

namespace quorril {

SymbolImage::SymbolImage(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag Qt never calls `updatePaintNode()`.
    setFlag(ItemHasContents);
}

void SymbolImage::redraw()
{
    // `updatePaintNode()` keeps the old texture unless this flag is set.
    m_stale = true;
    update();
}

void SymbolImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        redraw();
}

void SymbolImage::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemVisibleHasChanged || change == ItemDevicePixelRatioHasChanged)
        redraw();
}

void SymbolImage::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    redraw();
    Q_EMIT nameChanged();
}

void SymbolImage::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    redraw();
    Q_EMIT colorChanged();
}

QImage SymbolImage::render(const QString &name, const QColor &color, QSize pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (pixels.isEmpty())
        return image;
    // Few symbols in few colours and sizes: keep every one drawn.
    static QHash<QString, QImage> drawn;
    // For example "xmark|#ff000000|24x24". The key includes alpha, so two colours that differ only
    // in opacity are kept apart.
    const QString key = QStringLiteral("%1|%2|%3x%4").arg(name, color.name(QColor::HexArgb)).arg(pixels.width()).arg(pixels.height());
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    QFile file(Icons::path(name));
    // A missing file gives a transparent image that is not kept, so a later call tries again.
    if (!file.open(QIODevice::ReadOnly))
        return image;
    QByteArray svg = file.readAll();
    // The SVG gets an opaque colour; the alpha is applied as painter opacity instead.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QSizeF size = renderer.defaultSize();
        size.scale(pixels, Qt::KeepAspectRatio);
        QPainter painter(&image);
        painter.setOpacity(color.alphaF());
        // Centred: a 16×8 symbol in 24×24 pixels is drawn at 24×12, starting 6 pixels down.
        renderer.render(&painter, QRectF(QPointF((pixels.width() - size.width()) / 2, (pixels.height() - size.height()) / 2), size));
    }
    drawn.insert(key, image);
    return image;
}

QSGNode *SymbolImage::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    // Sized in device pixels, so a 12-point item at ratio 2 renders at 24×24.
    const QSize pixels = (size() * window()->effectiveDevicePixelRatio()).toSize();
    if (!isVisible() || pixels.isEmpty() || m_name.isEmpty()) {
        // Nothing to show drops the node. It stays stale so the symbol is drawn again once it can
        // be.
        delete node;
        m_stale = true;
        return nullptr;
    }
    auto *imageNode = static_cast<QSGImageNode *>(node);
    if (!imageNode)
        imageNode = window()->createImageNode();
    else if (!m_stale)
        return imageNode;
    m_stale = false;
    // Each redraw makes a new texture that the node owns, so the node frees the previous one.
    imageNode->setTexture(window()->createTextureFromImage(render(m_name, m_color, pixels)));
    imageNode->setOwnsTexture(true);
    imageNode->setFiltering(QSGTexture::Linear);
    imageNode->setRect(boundingRect());
    return imageNode;
}

} // namespace quorril
