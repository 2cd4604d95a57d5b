/*
 * Paints named pictograms as vector paths on a 24 x 24 grid, scaled to the largest centred square
 * in the item. shapeFor builds the Shape for a name on each call. paint fills the fill minus the
 * cut in the current colour, then strokes the stroke path with round caps and joins. isKnown
 * builds the same Shape and checks whether it has anything to draw. Setting the name or the colour
 * emits changed and schedules a repaint only when the value differs.
 */
#include "MusicGlyph.h"

#include <QPainter>
#include <QPainterPath>

namespace quorril {

namespace {
// Each pictogram on a 24 x 24 grid: filled areas, stroked lines, and areas cut out of the fill.
struct Shape {
    QPainterPath fill;
    QPainterPath stroke;
    double strokeWidth = 0;
    QPainterPath cut;
};

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    // closeSubpath adds the closing edge, so a stroke also joins at the first point.
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    return path;
}

QPainterPath roundedRect(double x, double y, double w, double h, double r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// Unknown names fall through to an empty Shape, which paints nothing and makes isKnown false.
Shape shapeFor(const QString &name)
{
    Shape s;
    if (name == QLatin1String("play.fill")) {
        s.fill = polygon({{7, 4.5}, {20, 12}, {7, 19.5}});
        // The triangle is also stroked with round joins, which rounds its corners and grows it by
        // half the 1.5 width.
        s.stroke = s.fill;
        s.strokeWidth = 1.5;
    } else if (name == QLatin1String("pause.fill")) {
        s.fill = roundedRect(5.5, 4, 4.5, 16, 1.2) + roundedRect(14, 4, 4.5, 16, 1.2);
    } else if (name == QLatin1String("forward.end.fill")) {
        s.stroke = polygon({{4.5, 5.5}, {15, 12}, {4.5, 18.5}});
        // A triangle plus a bar. Only the triangle is stroked, which rounds its tips.
        s.fill = s.stroke + roundedRect(16.5, 4.5, 3, 15, 1);
        s.strokeWidth = 1.5;
    } else if (name == QLatin1String("backward.end.fill")) {
        s.stroke = polygon({{19.5, 5.5}, {9, 12}, {19.5, 18.5}});
        s.fill = s.stroke + roundedRect(4.5, 4.5, 3, 15, 1);
        s.strokeWidth = 1.5;
    } else if (name == QLatin1String("checkmark")) {
        s.stroke.moveTo(4.5, 12.5);
        s.stroke.lineTo(9.5, 17.5);
        s.stroke.lineTo(19.5, 6.5);
        s.strokeWidth = 3;
    } else if (name == QLatin1String("chevron.right")) {
        s.stroke.moveTo(9, 5);
        s.stroke.lineTo(16, 12);
        s.stroke.lineTo(9, 19);
        s.strokeWidth = 3;
    } else if (name == QLatin1String("music.note")) {
        s.fill.addEllipse(QPointF(7.5, 17.5), 3.6, 2.9);
        s.fill.addEllipse(QPointF(17.5, 15), 3.6, 2.9);
        // Stem and beam as one outline: up from (10,17) to (21,3), down to 15, then back along
        // inner edges at 19.2 and 11.8, so the stems are 1.8 units thick.
        s.fill += polygon({{10, 17}, {10, 6}, {21, 3}, {21, 15}, {19.2, 15}, {19.2, 7.2}, {11.8, 9.3}, {11.8, 17}});
    } else if (name == QLatin1String("text.book.closed.fill")) {
        s.fill = roundedRect(5, 2.5, 14.5, 19, 2);
        // The cuts are three text lines and a narrow slot on the left edge.
        s.cut = roundedRect(8.5, 7, 8, 1.6, 0.8) + roundedRect(8.5, 10.5, 8, 1.6, 0.8)
                + roundedRect(8.5, 14, 5.5, 1.6, 0.8) + roundedRect(5, 17.5, 1.6, 4, 0);
    } else if (name == QLatin1String("bell.and.waves.left.and.right.fill")) {
        QPainterPath bell;
        bell.moveTo(12, 4);
        bell.cubicTo(15.5, 4, 17, 6.5, 17, 10);
        bell.lineTo(17, 14);
        bell.lineTo(19, 17);
        bell.lineTo(5, 17);
        bell.lineTo(7, 14);
        bell.lineTo(7, 10);
        bell.cubicTo(7, 6.5, 8.5, 4, 12, 4);
        s.fill = bell;
        s.fill.addEllipse(QPointF(12, 19), 2, 1.6);
        s.stroke.moveTo(3, 7);
        s.stroke.quadTo(1.5, 10, 3, 13);
        s.stroke.moveTo(21, 7);
        s.stroke.quadTo(22.5, 10, 21, 13);
        s.strokeWidth = 1.6;
    }
    return s;
}
} // namespace

MusicGlyph::MusicGlyph(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

bool MusicGlyph::isKnown(const QString &name)
{
    const Shape s = shapeFor(name);
    return !s.fill.isEmpty() || !s.stroke.isEmpty();
}

void MusicGlyph::setName(const QString &name)
{
    // Unchanged values emit nothing, so QML bindings that rewrite the same value do not repaint.
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT changed();
    update();
}

void MusicGlyph::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
    update();
}

void MusicGlyph::paint(QPainter *painter)
{
    const Shape s = shapeFor(m_name);
    // The smaller side sets the square: a 48 x 30 item gives side 30, offset (9, 0) and scale
    // 1.25.
    const double side = std::min(width(), height());
    // Zero or negative sizes paint nothing, which also avoids a zero scale.
    if (side <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate((width() - side) / 2, (height() - side) / 2);
    painter->scale(side / 24, side / 24);
    // Path subtraction turns the cut shapes into holes; an empty fill paints nothing.
    painter->fillPath(s.fill - s.cut, m_color);
    if (!s.stroke.isEmpty()) {
        painter->setPen(QPen(m_color, s.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(s.stroke);
    }
}

} // namespace quorril
