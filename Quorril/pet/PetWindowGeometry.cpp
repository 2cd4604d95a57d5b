/*
 * Computes, from rectangles and a scale alone, where the character's footprint sits in its panel
 * and the placement and docking rules built on it. Footprint sizes give the side and top slack,
 * the slack gives the placement range, and that range feeds constrainedFrame and revealedX.
 * mostOverlapping serves both screen finders, and the docking functions combine these with the
 * edge and probe tests.
 */
#include "PetWindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace quorril::PetWindowGeometry {

qreal footprintWidth(qreal scale) { return characterHeight * scale * 1.0055; }
qreal footprintHeight(qreal scale) { return characterHeight * scale * 1.015 + characterBottomInset + edgeInset; }
// How far the transparent panel may reach past the visible frame with the footprint still inside,
// never negative. At scale 1 the side slack is (505 - 185.51475) / 2 = 159.742625 and the top
// slack 836 - 235.2675 = 600.7325.
qreal sideSlack(qreal panelWidth, qreal scale) { return std::max((panelWidth - footprintWidth(scale)) * 0.5, 0.0); }
qreal topSlack(qreal panelHeight, qreal scale) { return std::max(panelHeight - footprintHeight(scale), 0.0); }

PlacementRange placementRange(const QRectF &v, QSizeF panel, qreal scale)
{
    const qreal side = sideSlack(panel.width(), scale);
    // For a 1920 by 1080 visible frame at the origin at scale 1, x runs from -155.742625 to
    // 1570.742625 and y from -600.7325 to 244.
    return {v.left() - side + edgeInset, v.right() - panel.width() + side - edgeInset,
            v.top() - topSlack(panel.height(), scale), v.bottom() - panel.height()};
}

QRectF constrainedFrame(const QRectF &frame, const std::optional<ScreenInfo> &screen, qreal scale)
{
    if (!screen)
        return frame;
    const PlacementRange r = placementRange(screen->visibleFrame, frame.size(), scale);
    // On that frame, a frame at x 1700 comes back at 1570.742625 with its size unchanged.
    const qreal x = std::min(r.xMax, std::max(frame.x(), r.xMin));
    const qreal y = std::max(r.yMin, std::min(frame.y(), r.yMax));
    return {x, y, frame.width(), frame.height()};
}

namespace {
qreal overlapArea(const QRectF &a, const QRectF &b)
{
    const QRectF i = a.intersected(b);
    return i.isEmpty() ? 0 : i.width() * i.height();
}

// Only a strictly larger area replaces the current best, which is where the header's tie and
// no-overlap rules come from.
template <typename FrameOf>
std::optional<ScreenInfo> mostOverlapping(const ScreenInfoList &screens, const QRectF &frame, FrameOf frameOf)
{
    if (screens.isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    qreal bestArea = overlapArea(frameOf(screens.first()), frame);
    for (qsizetype i = 1; i < screens.size(); ++i) {
        const qreal area = overlapArea(frameOf(screens.at(i)), frame);
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return screens.at(best);
}
} // namespace

// At scale 1, a panel at (0, 0, 505, 836) gives x 159.742625, which equals the side slack, and y
// 836 - 44 - 187.2675 = 604.7325.
QRectF characterFrame(const QRectF &panelFrame, qreal scale)
{
    const qreal width = footprintWidth(scale);
    const qreal height = characterHeight * scale * 1.015;
    return {panelFrame.center().x() - width / 2, panelFrame.bottom() - characterBottomInset - height, width, height};
}

bool isOffEveryScreen(const ScreenInfoList &screens, const QRectF &panelFrame, qreal scale)
{
    const QRectF character = characterFrame(panelFrame, scale);
    // True for an empty screen list.
    return std::none_of(screens.cbegin(), screens.cend(),
                        [&character](const ScreenInfo &s) { return s.visibleFrame.intersects(character); });
}

std::optional<ScreenInfo> screenContainingMostOf(const ScreenInfoList &screens, const QRectF &frame)
{
    return mostOverlapping(screens, frame, [](const ScreenInfo &s) { return s.visibleFrame; });
}

std::optional<ScreenInfo> screenOverlappingFrameMost(const ScreenInfoList &screens, const QRectF &frame)
{
    return mostOverlapping(screens, frame, [](const ScreenInfo &s) { return s.frame; });
}

QPointF defaultOrigin(const std::optional<ScreenInfo> &mainScreen, const ScreenInfoList &screens, QSizeF panel,
                      qreal padding)
{
    // Without screens, a rect of the panel's own size at (0, 0) yields (0, 0). On a 1920 by 1080
    // frame, x = 1920 - 505 - 24 = 1391 and y = 1080 - 24 - 836 = 220.
    QRectF v(QPointF(0, 0), panel);
    if (mainScreen)
        v = mainScreen->visibleFrame;
    else if (!screens.isEmpty())
        v = screens.first().visibleFrame;
    return {std::max(v.left(), v.right() - panel.width() - padding),
            std::max(v.top(), v.bottom() - padding - panel.height())};
}

std::optional<PetScreenEdge> edgeDockCandidate(const QRectF &windowFrame, const QRectF &visibleFrame, qreal scale)
{
    // Distances run from the footprint's sides, which are found from the panel's centre. The abs
    // lets a footprint that reaches up to dockDistance past an edge dock too. With the centre at
    // 100 at scale 1 on a frame starting at 0, the footprint's left side is 7.242625 from the
    // edge, so the pet docks left. Ties go left.
    const qreal half = footprintWidth(scale) * 0.5;
    const qreal m = windowFrame.center().x();
    const qreal leftDistance = std::abs((m - half) - visibleFrame.left());
    const qreal rightDistance = std::abs((visibleFrame.right() - m) - half);
    // A little slack so that distances computed as exactly 22 (or equal)
    // are not lost to rounding.
    constexpr qreal epsilon = 1e-9;
    if (std::min(leftDistance, rightDistance) > dockDistance + epsilon)
        return std::nullopt;
    return leftDistance <= rightDistance + epsilon ? PetScreenEdge::left : PetScreenEdge::right;
}

qreal revealedX(PetScreenEdge edge, const QRectF &visibleFrame, qreal panelWidth, qreal scale)
{
    // The x bounds ignore height, so the default panel height serves here.
    const PlacementRange r = placementRange(visibleFrame, {panelWidth, panelSize.height()}, scale);
    return edge == PetScreenEdge::right ? r.xMax : r.xMin;
}

QPointF hiddenOrigin(PetScreenEdge edge, const QRectF &screenFrame, const QRectF &revealedFrame)
{
    // Measured from the full frame, so the whole panel lies dockHiddenGap beyond it.
    const qreal x = edge == PetScreenEdge::right ? screenFrame.right() + dockHiddenGap
                                                 : screenFrame.left() - revealedFrame.width() - dockHiddenGap;
    return {x, revealedFrame.y()};
}

QRectF indicatorFrame(PetScreenEdge edge, const QRectF &v, const QRectF &revealedFrame, qreal scale)
{
    const qreal h = characterHeight * scale;
    const qreal x = edge == PetScreenEdge::left ? v.left() : v.right() - indicatorWidth;
    // The door is centred on the character, its bottom level with the artwork's.
    qreal y = revealedFrame.bottom() - characterBottomInset - h;
    // The door is kept 8 inside both ends. The max runs last, so the top bound wins on a frame too
    // short for both. With the revealed bottom at 1080 at scale 1, y is 851.5, below the 887.5
    // limit, so it stays unchanged.
    y = std::min(y, v.bottom() - 8 - h);
    y = std::max(y, v.top() + 8);
    return {x, y, indicatorWidth, h};
}

QPointF edgeProbe(PetScreenEdge edge, const QRectF &screenFrame, const QRectF &windowFrame, qreal scale)
{
    // One unit past the full frame, which lands inside a neighbour that starts at that edge, given
    // containsPoint's exclusive edges.
    const qreal x = edge == PetScreenEdge::right ? screenFrame.right() + 1 : screenFrame.left() - 1;
    return {x, windowFrame.bottom() - characterBottomInset - characterHeight * scale * 0.5};
}

bool canDock(PetScreenEdge edge, const ScreenInfo &screen, const ScreenInfoList &screens, const QRectF &windowFrame,
             qreal scale)
{
    const QPointF probe = edgeProbe(edge, screen.frame, windowFrame, scale);
    for (const ScreenInfo &other : screens) {
        // The docking screen itself is skipped by equality, so with one screen every edge may
        // dock.
        if (other == screen)
            continue;
        if (containsPoint(other.frame, probe))
            return false;
    }
    return true;
}

bool containsPoint(const QRectF &rect, const QPointF &point)
{
    // A null rect contains nothing. The exclusive edges give a point on the seam between adjacent
    // screens to one screen only.
    return !rect.isNull() && point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top()
        && point.y() < rect.bottom();
}

} // namespace quorril::PetWindowGeometry
