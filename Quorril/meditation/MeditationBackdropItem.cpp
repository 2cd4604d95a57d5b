/*
 * Fills the item with a faint bronze radial gradient centred on it, flat over its first 18 px and
 * fading to transparent at 280 px.
 */
#include "MeditationBackdropItem.h"

#include <QPainter>
#include <QRadialGradient>

namespace quorril {

MeditationBackdropItem::MeditationBackdropItem(QQuickItem *parent)
    : WorkerPaintedItem(parent)
{
}

void MeditationBackdropItem::paintContent(QPainter *painter)
{
    constexpr double radius = 280;
    const QColor warmth = QColor::fromRgbF(0.50f, 0.31f, 0.17f, 0.065f);
    QRadialGradient gradient(boundingRect().center(), radius);
    gradient.setColorAt(0, warmth);
    // A stop at 18 / 280 ≈ 0.064 holds the warm colour flat over the centre before the fade
    // begins.
    gradient.setColorAt(18 / radius, warmth);
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    painter->fillRect(boundingRect(), gradient);
}

} // namespace quorril
