#pragma once

#include "PetScreenEdge.h"
#include "platform/x11/ScreenInfo.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace quorril {

// Where the character stands inside its large transparent panel, and the
// placement, clamping and docking rules built on that footprint. Qt's
// top-left-origin coordinates throughout; pure functions, so the numbers can
// be checked without windows.
namespace PetWindowGeometry {

inline constexpr QSizeF panelSize{505, 836};
// Height of the drawn character at size factor 1 (a 246 pt box at 0.75).
inline constexpr qreal characterHeight = 184.5;
// The drawn artwork's bottom edge above the panel's bottom edge.
inline constexpr qreal characterBottomInset = 44;
inline constexpr qreal edgeInset = 4;
inline constexpr qreal dockDistance = 22;
inline constexpr qreal dockHiddenGap = 8;
inline constexpr qreal indicatorWidth = 11;
inline constexpr qreal defaultPadding = 24;

qreal footprintWidth(qreal scale);
qreal footprintHeight(qreal scale);
qreal sideSlack(qreal panelWidth, qreal scale);
qreal topSlack(qreal panelHeight, qreal scale);

// The range of panel origins that keeps the footprint inside `visibleFrame`:
// x in [xMin, xMax]; the top edge in [yMin, yMax] where yMax puts the panel's
// bottom on the visible bottom and yMin puts the footprint's top on the
// visible top.
struct PlacementRange {
    qreal xMin, xMax, yMin, yMax;
};
PlacementRange placementRange(const QRectF &visibleFrame, QSizeF panel, qreal scale);

// The frame moved (never resized) so that the footprint lies inside the
// screen's visible frame; unchanged without a screen. On a screen too small
// for the footprint the left and top bounds win.
QRectF constrainedFrame(const QRectF &frame, const std::optional<ScreenInfo> &screen, qreal scale);

// The screen whose visible frame overlaps `frame` most (the first on ties,
// the first when none overlaps); none only without screens.
std::optional<ScreenInfo> screenContainingMostOf(const ScreenInfoList &screens, const QRectF &frame);
// The screen whose full frame overlaps `frame` most, with the same tie rules.
std::optional<ScreenInfo> screenOverlappingFrameMost(const ScreenInfoList &screens, const QRectF &frame);

// Where the character is drawn (at its largest breath) in a panel at `panelFrame`.
QRectF characterFrame(const QRectF &panelFrame, qreal scale);
// No screen's visible frame shows any of the character.
bool isOffEveryScreen(const ScreenInfoList &screens, const QRectF &panelFrame, qreal scale);

// Bottom right of the main screen's visible frame, `padding` in.
QPointF defaultOrigin(const std::optional<ScreenInfo> &mainScreen, const ScreenInfoList &screens, QSizeF panel,
                      qreal padding);

// Docking.
std::optional<PetScreenEdge> edgeDockCandidate(const QRectF &windowFrame, const QRectF &visibleFrame, qreal scale);
qreal revealedX(PetScreenEdge edge, const QRectF &visibleFrame, qreal panelWidth, qreal scale);
QPointF hiddenOrigin(PetScreenEdge edge, const QRectF &screenFrame, const QRectF &revealedFrame);
QRectF indicatorFrame(PetScreenEdge edge, const QRectF &visibleFrame, const QRectF &revealedFrame, qreal scale);
// Just beyond the screen's edge at the height of the character's middle.
QPointF edgeProbe(PetScreenEdge edge, const QRectF &screenFrame, const QRectF &windowFrame, qreal scale);
// May the pet dock at `edge` of `screen`? Not when another screen continues
// beyond that edge at the character's height.
bool canDock(PetScreenEdge edge, const ScreenInfo &screen, const ScreenInfoList &screens, const QRectF &windowFrame,
             qreal scale);

// Rectangle containment with exclusive right and bottom edges.
bool containsPoint(const QRectF &rect, const QPointF &point);

} // namespace PetWindowGeometry

} // namespace quorril
