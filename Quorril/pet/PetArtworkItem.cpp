/*
 * Paints one named artwork aspect-fitted and centred in the item, shifted by sourceOffset. When a
 * window size is set, it draws the artwork only inside a capsule-shaped clip centred at the item
 * centre plus windowOffset. With a positive feather radius, it draws the capsule as three stacked
 * clipped copies. Each setter repaints only when its value changes.
 */
#include "PetArtworkItem.h"

#include "PetAssets.h"

#include <QPainter>
#include <QPainterPath>

namespace quorril {

PetArtworkItem::PetArtworkItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setMipmap(true);
}

void PetArtworkItem::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    // The image is fetched once, when the name changes.
    m_image = PetAssets::shared().image(name);
    Q_EMIT nameChanged();
    update();
}

void PetArtworkItem::setWindowSize(QSizeF size)
{
    if (m_windowSize == size)
        return;
    m_windowSize = size;
    Q_EMIT windowChanged();
    update();
}

void PetArtworkItem::setWindowOffset(QSizeF offset)
{
    if (m_windowOffset == offset)
        return;
    m_windowOffset = offset;
    Q_EMIT windowChanged();
    update();
}

void PetArtworkItem::setSourceOffset(QSizeF offset)
{
    if (m_sourceOffset == offset)
        return;
    m_sourceOffset = offset;
    Q_EMIT windowChanged();
    update();
}

void PetArtworkItem::setFeatherRadius(double radius)
{
    // A fuzzy comparison skips repaints for negligible changes in radius.
    if (qFuzzyCompare(m_featherRadius, radius))
        return;
    m_featherRadius = radius;
    Q_EMIT windowChanged();
    update();
}

void PetArtworkItem::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    QSizeF size = m_image.size();
    // Aspect fit example: a 200×100 image in a 100×100 item becomes 100×50 at y = 25.
    size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2 + m_sourceOffset.width(),
                        (height() - size.height()) / 2 + m_sourceOffset.height(), size.width(), size.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    // Without a window size, the whole artwork is drawn with no clip.
    if (m_windowSize.isEmpty()) {
        painter->drawImage(target, m_image);
        return;
    }
    // The eye window: a capsule around the box centre, its edge softened by
    // stacking a few slightly smaller, translucent copies.
    const QPointF centre(width() / 2 + m_windowOffset.width(), height() / 2 + m_windowOffset.height());
    const int steps = m_featherRadius > 0 ? 3 : 1;
    for (int i = 0; i < steps; ++i) {
        // Radius 4 gives insets of 2, 0 and -2, so the copies are 4 smaller, exact, and 4 larger
        // than the window size. Opacity is 0.35, 0.35 and then 1.0.
        const double inset = steps == 1 ? 0 : m_featherRadius * (1.0 - double(i) / (steps - 1)) - m_featherRadius / 2;
        QRectF window(0, 0, m_windowSize.width() - 2 * inset, m_windowSize.height() - 2 * inset);
        window.moveCenter(centre);
        QPainterPath path;
        // A corner radius of half the height turns the rectangle into a capsule.
        path.addRoundedRect(window, window.height() / 2, window.height() / 2);
        // Save and restore keep each copy's clip and opacity from carrying over to the next copy.
        painter->save();
        painter->setClipPath(path);
        painter->setOpacity(steps == 1 ? 1.0 : (i == steps - 1 ? 1.0 : 0.35));
        painter->drawImage(target, m_image);
        painter->restore();
    }
}

} // namespace quorril
