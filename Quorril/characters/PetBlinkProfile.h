#pragma once

#include <QtGlobal>

namespace quorril {

// Blink timing; delays in whole nanoseconds, animation durations in seconds.
struct PetBlinkProfile {
    // Both ends included.
    struct Range {
        quint64 lowerBound = 0;
        quint64 upperBound = 0;
    };

    quint64 firstDelay = 0;
    Range interval;
    quint64 closedDuration = 0;
    double closeAnimationDuration = 0;
    double openAnimationDuration = 0;
    double secondBlinkChance = 0; // 0 to 1
    quint64 secondBlinkGap = 0;
};

} // namespace quorril
