#pragma once

#include <QColor>

namespace quorril {

// sRGB components from 0 to 1.
struct PetColorComponents {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    QColor color() const { return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity)); }
};

// Colours of the wooden door drawn at the screen edge where the pet is docked.
struct PetEdgeDockAppearance {
    PetColorComponents opening;
    PetColorComponents woodLight;
    PetColorComponents woodMid;
    PetColorComponents woodDark;
};

} // namespace quorril
