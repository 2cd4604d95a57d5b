/*
 * Interface to show the reminder window for a pet character and to close it.
 */
#pragma once

#include "characters/PetCharacter.h"

namespace quorril {

class DailyAlmanacReminderWindowControlling {
public:
    virtual ~DailyAlmanacReminderWindowControlling() = default;
    virtual void show(PetCharacter character) = 0;
    virtual void close() = 0;
};

} // namespace quorril
