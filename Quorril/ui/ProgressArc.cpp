/*
 * Clamps `progress` and draws it as a clockwise arc from the top. The arc's length is quantised by
 * `sweepOf()`, so the setter can skip repaints that would not move the arc.
 */
#include "ProgressArc.h"

#include <QConicalGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorril {

ProgressArc::ProgressArc(QQuickItem *parent) : WorkerPaintedItem(parent)
{
    setAntialiasing(true);
}

void ProgressArc::setProgress(double progress)
{
    // NaN and infinities become 0; anything else is clamped to 0..1.
    const double value = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // Adding 1 lets qFuzzyCompare treat values near zero as equal, which it cannot do with a raw
    // 0.
    if (qFuzzyCompare(1 + value, 1 + m_progress))
        return;
    // 0.5 gives 360 steps and 0.5005 gives 360.36, which rounds to 360: the signal goes out but
    // nothing repaints.
    const bool moves = sweepOf(value) != sweepOf(m_progress);
    m_progress = value;
    Q_EMIT progressChanged();
    if (moves)
        update();
}

int ProgressArc::sweepOf(double progress)
{
    // The floor is 0.018 × 720 = 12.96, which rounds to 13 steps, or 6.5°.
    return int(std::lround(std::max(progress, minimumProgress) * stepsPerTurn));
}

void ProgressArc::setLineWidth(double width)
{
    m_lineWidth = width;
    Q_EMIT styleChanged();
    update();
}

void ProgressArc::setEdgeColor(const QColor &color)
{
    m_edgeColor = color;
    Q_EMIT styleChanged();
    update();
}

void ProgressArc::setHighlightColor(const QColor &color)
{
    m_highlightColor = color;
    Q_EMIT styleChanged();
    update();
}

void ProgressArc::paintContent(QPainter *painter)
{
    const double inset = m_lineWidth / 2;
    const QRectF box = boundingRect().adjusted(inset, inset, -inset, -inset);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    // The sweep runs clockwise from the top, as the arc does.
    QConicalGradient sweep(box.center(), 90);
    sweep.setColorAt(0, m_edgeColor);
    sweep.setColorAt(0.5, m_highlightColor);
    sweep.setColorAt(1, m_edgeColor);
    QPen pen(QBrush(sweep), m_lineWidth, Qt::SolidLine, Qt::RoundCap);
    pen.setMiterLimit(10);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    // drawArc counts sixteenths of a degree: the start is 90·16 (the top), each step is 8, and a
    // negative span runs clockwise.
    painter->drawArc(box, 90 * 16, -sweepOf(m_progress) * (360 * 16 / stepsPerTurn));
}

} // namespace quorril
