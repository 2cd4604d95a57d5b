#pragma once

#include <QRectF>

namespace quorril {

// Where the overlays above the character go in the pet view's stack (the
// panel inset by `stackInset`): the top from the character's drawn height at
// the current size, the left edge centred and then shifted sideways so that
// the overlay stays on the part of the panel that its screen shows.
namespace PetOverlayLayout {

inline constexpr double stackInset = 6;
// Kept between an overlay and the screen's edge.
inline constexpr double screenMargin = 4;

// Nominal heights and gaps above the character.
inline constexpr double reminderBubbleHeight = 584.9, reminderBubbleGap = 8;
inline constexpr double interactionCardHeight = 141, interactionCardGap = 18;
inline constexpr double toastHeight = 52, toastGap = 16;

double top(double characterScale, double nominalHeight, double gap);
// `screenArea`: the part of the panel its screen shows, in panel coordinates;
// a null rectangle leaves the overlay centred.
double left(double width, double stackWidth, const QRectF &screenArea);

} // namespace PetOverlayLayout

} // namespace quorril
