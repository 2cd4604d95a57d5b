#include "PetOverlayLayout.h"

#include <algorithm>

namespace quorril::PetOverlayLayout {

double top(double characterScale, double nominalHeight, double gap)
{
    return std::max(786.0 - 184.5 * characterScale - nominalHeight - gap, 4.0);
}

double left(double width, double stackWidth, const QRectF &screenArea)
{
    const double centred = (stackWidth - width) / 2;
    if (screenArea.isNull())
        return centred;
    const double lowest = screenArea.left() - stackInset + screenMargin;
    const double highest = screenArea.right() - stackInset - screenMargin - width;
    // Too narrow for the overlay: its leading edge stays on the screen.
    return std::max(lowest, std::min(centred, highest));
}

} // namespace quorril::PetOverlayLayout
