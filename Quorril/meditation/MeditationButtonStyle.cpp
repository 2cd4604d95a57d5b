/*
 * Gives the fill and border opacities of the meditation buttons; in each case, a disabled state
 * takes precedence over a pressed one.
 */
#include "MeditationButtonStyle.h"

namespace quorril {

double MeditationButtonStyle::fillOpacity(bool isPrimary, bool isEnabled, bool isPressed)
{
    if (isPrimary)
        return !isEnabled ? 0.48 : isPressed ? 0.78 : 1.0;
    return !isEnabled ? 0.035 : isPressed ? 0.14 : 0.07;
}

double MeditationButtonStyle::borderOpacity(bool isPrimary, bool isEnabled)
{
    // The primary button is drawn without a border.
    if (isPrimary)
        return 0;
    return isEnabled ? 0.24 : 0.12;
}

} // namespace quorril
