/*
 * Interface the delegate uses to show the meditation panel, stop the meditation and order the
 * panel out.
 */
#pragma once

#include "characters/PetCharacter.h"

namespace quorril {

class MeditationWindowControlling {
public:
    virtual ~MeditationWindowControlling() = default;
    virtual void show(PetCharacter character) = 0;
    // The store's stop().
    virtual void stop() = 0;
    virtual void orderOut() = 0;
};

} // namespace quorril
