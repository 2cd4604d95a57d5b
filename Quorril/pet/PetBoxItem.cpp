/*
 * Holds the pose shared by the figure and the letter items and decides how much each change
 * redraws. A new scale or pixel ratio drops the subclass's images and lays it out again. A lean
 * lays out again only when its rounded step changes, and a shift only updates the node when its
 * whole-pixel offset changes.
 */
#include "PetBoxItem.h"

#include <QQuickWindow>
#include <cmath>

namespace quorril {

PetBoxItem::PetBoxItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void PetBoxItem::setCharacterScale(double value)
{
    if (m_characterScale == value)
        return;
    m_characterScale = value;
    dropImages();
    relayout();
    Q_EMIT poseChanged();
}

void PetBoxItem::setLean(double value)
{
    if (m_lean == value)
        return;
    // A turn moves the lean a little every frame; only a whole step is drawn.
    const int drawn = leanSteps();
    m_lean = value;
    if (leanSteps() != drawn)
        relayout();
    Q_EMIT poseChanged();
}

void PetBoxItem::setShiftX(double value)
{
    setShift(QPointF(value, m_shift.y()));
}

void PetBoxItem::setShiftY(double value)
{
    setShift(QPointF(m_shift.x(), value));
}

void PetBoxItem::setShift(QPointF shift)
{
    if (m_shift == shift)
        return;
    const QPoint drawn = shiftPixels();
    m_shift = shift;
    // Subclasses add shiftPixels() when they place their images, so a shift needs no new drawing,
    // only a node update. For example, at ratio 2 a shift of 0.2 becomes 0.4, rounds to 0, and
    // repaints nothing.
    if (shiftPixels() != drawn)
        update();
    Q_EMIT poseChanged();
}

void PetBoxItem::relayout()
{
    polish();
    update();
}

qreal PetBoxItem::devicePixelRatio() const
{
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

QPointF PetBoxItem::deviceOrigin() const
{
    return mapToScene(QPointF(0, 0)) * devicePixelRatio();
}

QPoint PetBoxItem::shiftPixels() const
{
    return (m_shift * devicePixelRatio()).toPoint();
}

int PetBoxItem::leanSteps() const
{
    // lround moves a lean within half a step of a multiple onto that multiple, and rounds halves
    // away from zero: 0.4 of a step is drawn as 0, and 0.5 as 1.
    return int(std::lround(m_lean / leanStep));
}

void PetBoxItem::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) {
        dropImages();
        relayout();
        Q_EMIT poseChanged();
    }
    QQuickItem::itemChange(change, data);
}

} // namespace quorril
