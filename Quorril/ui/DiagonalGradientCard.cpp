/*
 * Paints a rounded rectangle with a diagonal gradient, then an optional border. Every setter goes
 * through `change()`, which signals and repaints only on a real change.
 */
#include "DiagonalGradientCard.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorril {

DiagonalGradientCard::DiagonalGradientCard(QQuickItem *parent) : WorkerPaintedItem(parent)
{
    setAntialiasing(true);
}

template <typename T>
void DiagonalGradientCard::change(T &member, const T &value)
{
    // Equal values return early, so rebinding a property to the same value costs no repaint.
    if (member == value)
        return;
    member = value;
    Q_EMIT styleChanged();
    update();
}

void DiagonalGradientCard::setRadius(double radius) { change(m_radius, radius); }
void DiagonalGradientCard::setStartColor(const QColor &color) { change(m_startColor, color); }
void DiagonalGradientCard::setEndColor(const QColor &color) { change(m_endColor, color); }
void DiagonalGradientCard::setBorderColor(const QColor &color) { change(m_borderColor, color); }
void DiagonalGradientCard::setBorderWidth(double width) { change(m_borderWidth, width); }

void DiagonalGradientCard::paintContent(QPainter *painter)
{
    const QRectF box = boundingRect();
    if (box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // In the card's own unit square, so that the colour is even along the
    // other diagonal whatever the card's proportions.
    QLinearGradient wash(0, 0, 1, 1);
    // ObjectMode maps 0..1 onto the filled path's bounds, so the gradient stretches with the card.
    wash.setCoordinateMode(QGradient::ObjectMode);
    wash.setColorAt(0, m_startColor);
    wash.setColorAt(1, m_endColor);
    // The radius is capped at half the shorter side: a 200×60 card asked for 40 gets 30.
    const double radius = std::min({m_radius, box.width() / 2, box.height() / 2});
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter->fillPath(shape, wash);
    // A zero width or a fully transparent colour draws no border at all.
    if (m_borderWidth > 0 && m_borderColor.alpha() > 0) {
        // A pen is centred on its path, so insetting by half its width keeps the whole stroke
        // inside the fill. The corner radius shrinks by the same amount so the stroke follows the
        // fill's curve.
        const double inset = m_borderWidth / 2;
        const double edgeRadius = std::max(0.0, radius - inset);
        painter->setPen(QPen(m_borderColor, m_borderWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), edgeRadius, edgeRadius);
    }
}

} // namespace quorril
