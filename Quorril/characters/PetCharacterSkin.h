#pragma once

#include <QSizeF>
#include <QString>

namespace quorril {

// The overlay that closes the eyes for blinks and sleep; sizes and offsets in
// points, in the coordinate space of the character's artwork.
struct PetClosedEyeProfile {
    QString resourceName;
    QSizeF sourceOffset;
    QSizeF maskOffset;
    QSizeF blinkMaskSize; // a rounded rectangle whose corner radius is half its height
    QSizeF sleepMaskSize;
    double maskFeatherRadius = 0;
};

struct PetCharacterSkin {
    QString idleResourceName;
    PetClosedEyeProfile closedEyeProfile;
};

} // namespace quorril
